import type { MouseEvent, ReactNode } from 'react';
import { AnyLink } from './AnyLink';
import { cn } from './cn';
import { ChevronRightIcon } from './icons';

export interface SettingsRowProps {
  title: ReactNode;
  description?: ReactNode;
  leading?: ReactNode;
  control?: ReactNode;
  value?: ReactNode;
  href?: string;
  onClick?: (event: MouseEvent<HTMLButtonElement>) => void;
  tone?: 'default' | 'danger';
  muted?: boolean;
  /** The title becomes the label of this control. */
  htmlFor?: string;
  className?: string;
}

export function SettingsRow({
  title,
  description,
  leading,
  control,
  value,
  href,
  onClick,
  tone = 'default',
  muted,
  htmlFor,
  className,
}: SettingsRowProps) {
  const classes = cn(
    'flex w-full min-h-[52px] items-center gap-3 rounded-12 px-3 py-2.5 text-start',
    (href !== undefined || onClick) &&
      'transition-colors duration-fast hover:bg-pill focus-visible:outline focus-visible:outline-2 focus-visible:outline-fg',
    className,
  );
  const TitleTag = htmlFor ? 'label' : 'span';
  const text = (
    <span className="min-w-0 flex-1">
      {/* A muted row dims its title to the tertiary tone, not by opacity, so its text stays legible. */}
      <TitleTag
        htmlFor={htmlFor}
        className={cn('block text-sm font-medium', tone === 'danger' ? 'text-failed' : muted ? 'text-fg-tertiary' : 'text-fg')}
        data-muted={muted ? 'true' : undefined}
      >
        {title}
      </TitleTag>
      {description && <span className="block text-xs text-fg-secondary">{description}</span>}
    </span>
  );
  const trailing = (
    <>
      {value !== undefined && <span className="shrink-0 text-sm text-fg-secondary">{value}</span>}
      {href !== undefined && <ChevronRightIcon className="shrink-0 text-fg-tertiary" />}
    </>
  );
  if (href !== undefined) {
    return (
      <AnyLink to={href} className={classes}>
        {leading}
        {text}
        {trailing}
      </AnyLink>
    );
  }
  if (onClick) {
    return (
      <button type="button" className={classes} onClick={onClick}>
        {leading}
        {text}
        {trailing}
      </button>
    );
  }
  return (
    <div className={classes}>
      {leading}
      {text}
      {control !== undefined ? <span className="shrink-0">{control}</span> : trailing}
    </div>
  );
}
