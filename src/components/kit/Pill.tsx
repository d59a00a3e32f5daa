import type { MouseEvent, ReactNode } from 'react';
import { AnyLink } from './AnyLink';
import { cn } from './cn';
import type { IconType } from './icons';
import { semAttributes, type SemProps } from '../../lib/telemetry/sem';

export type PillTone = 'neutral' | 'accent' | 'live' | 'building' | 'attention' | 'failed' | 'unread';

const TONE_TEXT: Record<PillTone, string> = {
  neutral: 'text-fg',
  accent: 'text-accent',
  live: 'text-live',
  building: 'text-building',
  attention: 'text-attention',
  failed: 'text-failed',
  unread: 'text-unread',
};
const TONE_DOT: Record<PillTone, string> = {
  neutral: 'bg-fg-secondary',
  accent: 'bg-accent',
  live: 'bg-live',
  building: 'bg-building',
  attention: 'bg-attention',
  failed: 'bg-failed',
  unread: 'bg-unread',
};
const SIZE = { sm: 'h-6 px-2 text-xs gap-1', md: 'h-7 px-2.5 text-xs gap-1.5', lg: 'h-8 px-3 text-sm gap-1.5' } as const;

export interface PillProps extends SemProps {
  tone?: PillTone;
  variant?: 'soft' | 'overlay' | 'plain';
  size?: keyof typeof SIZE;
  dot?: boolean | 'pulse';
  icon?: IconType;
  selected?: boolean;
  href?: string;
  onClick?: (event: MouseEvent<HTMLButtonElement>) => void;
  className?: string;
  children?: ReactNode;
}

export function Pill({
  tone = 'neutral',
  variant = 'soft',
  size = 'md',
  dot,
  icon: IconDef,
  selected,
  href,
  onClick,
  className,
  sem,
  semContent,
  children,
}: PillProps) {
  const interactive = href !== undefined || onClick !== undefined;
  const inverted = selected && variant === 'soft';
  const classes = cn(
    'inline-flex items-center whitespace-nowrap rounded-full font-medium',
    SIZE[size],
    inverted ? 'bg-fg text-background' : TONE_TEXT[tone],
    !inverted && variant === 'soft' && (tone === 'neutral' ? 'bg-pill' : 'tint-12'),
    variant === 'overlay' && 'bg-scrim-70 text-on-scrim',
    interactive &&
      'transition-colors duration-fast focus-visible:outline focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-fg',
    interactive && !inverted && 'hover:bg-[color-mix(in_srgb,currentColor_18%,transparent)]',
    className,
  );
  const content = (
    <>
      {dot && (
        <span
          aria-hidden="true"
          className={cn('h-1.5 w-1.5 rounded-full', inverted ? 'bg-background' : TONE_DOT[tone], dot === 'pulse' && 'kit-pulse')}
        />
      )}
      {IconDef && <IconDef />}
      <span className={variant === 'soft' && tone !== 'neutral' && !inverted ? 'text-current' : undefined}>{children}</span>
    </>
  );
  if (href !== undefined) {
    return (
      <AnyLink to={href} className={classes} aria-current={selected ? 'true' : undefined} sem={sem} semContent={semContent}>
        {content}
      </AnyLink>
    );
  }
  if (onClick) {
    return (
      <button type="button" className={classes} aria-pressed={selected ?? false} onClick={onClick} {...semAttributes(sem, semContent)}>
        {content}
      </button>
    );
  }
  return (
    <span className={classes} {...semAttributes(sem, semContent)}>
      {content}
    </span>
  );
}
