import type { ElementType, HTMLAttributes, MouseEvent, ReactNode } from 'react';
import { AnyLink } from './AnyLink';
import { cn } from './cn';
import { nextLevel, SurfaceLevelProvider, useKitOptions, useSurfaceLevel, type SurfaceLevel } from './KitOptions';
import { semAttributes, type SemProps } from '../../lib/telemetry/sem';
import { Text } from './Text';

export type DrawnLevel = 1 | 2 | 'flat';

const LEVEL_CLASS: Record<DrawnLevel, { frame: string; pad: string; hover: string }> = {
  1: { frame: 'rounded-card bg-surface', pad: 'p-[var(--kit-card-pad)]', hover: 'hover:bg-elevated' },
  2: { frame: 'rounded-inner bg-surface-2', pad: 'p-[var(--kit-inner-pad)]', hover: 'hover:bg-surface-2-hover' },
  flat: {
    frame: 'bg-transparent before:pointer-events-none before:absolute before:-inset-2 before:rounded-12 before:content-[""]',
    pad: '',
    hover: 'hover:before:bg-pill',
  },
};

/** How a card at this place is drawn: level 1 on the page, 2 inside a card, or flat. */
export function useDrawnLevel(level: 'auto' | 1 | 2 = 'auto'): { drawn: DrawnLevel; level: 1 | 2 } {
  const parent = useSurfaceLevel();
  const { sections } = useKitOptions();
  const resolved = level === 'auto' ? nextLevel(parent) : level;
  const drawn: DrawnLevel = resolved === 2 && sections === 'open' ? 'flat' : resolved;
  return { drawn, level: resolved };
}

export interface SurfaceProps extends HTMLAttributes<HTMLElement>, SemProps {
  level?: 'auto' | 1 | 2;
  interactive?: boolean;
  padded?: boolean;
  as?: ElementType;
}

export function Surface({
  level = 'auto',
  interactive,
  padded = true,
  as: Element = 'div',
  className,
  sem,
  semContent,
  children,
  ...rest
}: SurfaceProps) {
  const { drawn, level: resolved } = useDrawnLevel(level);
  const look = LEVEL_CLASS[drawn];
  return (
    <Element
      data-level={drawn}
      className={cn('relative transition-colors duration-fast', look.frame, padded && look.pad, interactive && look.hover, className)}
      {...semAttributes(sem, semContent)}
      {...rest}
    >
      <SurfaceLevelProvider level={resolved as SurfaceLevel}>{children}</SurfaceLevelProvider>
    </Element>
  );
}

export interface InnerCardProps extends Omit<HTMLAttributes<HTMLElement>, 'title' | 'onClick'>, SemProps {
  title?: ReactNode;
  subtitle?: ReactNode;
  action?: ReactNode;
  leading?: ReactNode;
  href?: string;
  onClick?: (event: MouseEvent<HTMLElement>) => void;
  titleAs?: ElementType;
  padded?: boolean;
}

const STRETCH =
  'after:absolute after:inset-0 after:rounded-[inherit] after:content-[""] focus-visible:outline-none focus-visible:after:outline focus-visible:after:outline-2 focus-visible:after:-outline-offset-2 focus-visible:after:outline-fg';

export function InnerCard({
  title,
  subtitle,
  action,
  leading,
  href,
  onClick,
  titleAs = 'h3',
  padded = true,
  className,
  sem,
  semContent,
  children,
  ...rest
}: InnerCardProps) {
  const { drawn, level } = useDrawnLevel('auto');
  const look = LEVEL_CLASS[drawn];
  const target = href !== undefined || onClick !== undefined;
  const frame = cn(
    'relative block w-full text-start transition-colors duration-fast',
    look.frame,
    padded && look.pad,
    target && look.hover,
    className,
  );
  const body = (
    <SurfaceLevelProvider level={level}>
      {title !== undefined || leading || action ? (
        <div className="flex items-start gap-3">
          {leading}
          <div className="min-w-0 flex-1">
            {title !== undefined && (
              <Text as={titleAs} variant="cardTitle">
                {target && title !== undefined ? (
                  href !== undefined ? (
                    <AnyLink to={href} className={STRETCH} sem={sem}>
                      {title}
                    </AnyLink>
                  ) : (
                    <button type="button" className={cn('text-start', STRETCH)} onClick={onClick} {...semAttributes(sem)}>
                      {title}
                    </button>
                  )
                ) : (
                  title
                )}
              </Text>
            )}
            {subtitle !== undefined && (
              <Text variant="meta" as="p">
                {subtitle}
              </Text>
            )}
          </div>
          {action && <div className="relative z-10 shrink-0">{action}</div>}
        </div>
      ) : null}
      {children}
    </SurfaceLevelProvider>
  );
  // Without a title the whole card is the link or the button.
  if (title === undefined && href !== undefined) {
    return (
      <AnyLink
        to={href}
        data-level={drawn}
        className={frame}
        sem={sem}
        semContent={semContent}
        {...(rest as HTMLAttributes<HTMLAnchorElement>)}
      >
        {body}
      </AnyLink>
    );
  }
  if (title === undefined && onClick !== undefined) {
    return (
      <button
        type="button"
        data-level={drawn}
        className={frame}
        onClick={onClick}
        {...semAttributes(sem, semContent)}
        {...(rest as HTMLAttributes<HTMLButtonElement>)}
      >
        {body}
      </button>
    );
  }
  return (
    <div data-level={drawn} className={frame} {...(title === undefined ? {} : semAttributes(undefined, semContent))} {...rest}>
      {body}
    </div>
  );
}
