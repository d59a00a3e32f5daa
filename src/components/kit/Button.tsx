import { forwardRef, type ButtonHTMLAttributes, type ReactNode } from 'react';
import { AnyLink } from './AnyLink';
import { cn } from './cn';
import { Spinner, type IconType } from './icons';
import { isUnsafeUrl } from './safeUrl';
import { semAttributes, type SemProps } from '../../lib/telemetry/sem';

export type ButtonVariant = 'primary' | 'secondary' | 'outline' | 'ghost' | 'danger' | 'overArt';
export type Size = 'xs' | 'sm' | 'md' | 'lg';
export type Responsive<T> = T | { base: T; md?: T };

const VARIANT: Record<ButtonVariant | 'raised', string> = {
  primary: 'bg-fg text-background hover:opacity-90',
  secondary: 'bg-pill text-fg hover:bg-[color-mix(in_srgb,var(--color-fg)_10%,transparent)]',
  outline: 'border border-border text-fg hover:border-border-hover',
  ghost: 'text-fg hover:bg-pill',
  danger:
    'text-failed bg-[color-mix(in_srgb,var(--color-failed)_12%,transparent)] hover:bg-[color-mix(in_srgb,var(--color-failed)_18%,transparent)]',
  overArt: 'bg-scrim-60 text-on-scrim rounded-full hover:bg-scrim-70',
  raised: 'rounded-full border border-border bg-elevated text-fg shadow-thumb hover:border-border-hover',
};

const SIZE: Record<Size, string> = {
  xs: 'h-7 px-2.5 text-xs gap-1',
  sm: 'h-8 px-3 text-sm gap-1.5',
  md: 'h-10 px-4 text-sm gap-2',
  lg: 'h-12 px-5 text-base gap-2',
};
const SIZE_MD: Record<Size, string> = {
  xs: 'md:h-7 md:px-2.5 md:text-xs md:gap-1',
  sm: 'md:h-8 md:px-3 md:text-sm md:gap-1.5',
  md: 'md:h-10 md:px-4 md:text-sm md:gap-2',
  lg: 'md:h-12 md:px-5 md:text-base md:gap-2',
};
const SQUARE: Record<Size | 'nav', string> = {
  xs: 'h-7 w-7 text-sm',
  sm: 'h-8 w-8 text-base',
  md: 'h-10 w-10 text-lg',
  lg: 'h-12 w-12 text-xl',
  nav: 'h-nav w-nav text-lg rounded-full',
};
const SQUARE_MD: Record<Size, string> = {
  xs: 'md:h-7 md:w-7',
  sm: 'md:h-8 md:w-8',
  md: 'md:h-10 md:w-10',
  lg: 'md:h-12 md:w-12',
};

export function sizeClasses<S extends Size>(size: Responsive<S>, base: Record<S, string>, md: Record<S, string>) {
  return typeof size === 'string' ? base[size] : cn(base[size.base], size.md && md[size.md]);
}

const FOCUS = 'focus-visible:outline focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-fg';
const BASE = `inline-flex items-center justify-center select-none whitespace-nowrap rounded-full font-medium transition-colors duration-fast ease-enter ${FOCUS}`;

type NativeButton = Omit<ButtonHTMLAttributes<HTMLButtonElement>, 'type'>;

export interface ButtonProps extends NativeButton, SemProps {
  variant?: ButtonVariant;
  size?: Responsive<Size>;
  leadingIcon?: IconType;
  trailingIcon?: IconType;
  fullWidth?: boolean;
  loading?: boolean;
  href?: string;
  type?: 'button' | 'submit' | 'reset';
  children?: ReactNode;
}

export const Button = forwardRef<HTMLButtonElement | HTMLAnchorElement, ButtonProps>(function Button(
  {
    variant = 'secondary',
    size = 'md',
    leadingIcon: Leading,
    trailingIcon: Trailing,
    fullWidth,
    loading = false,
    disabled = false,
    href,
    type = 'button',
    className,
    sem,
    semContent,
    children,
    ...rest
  },
  ref,
) {
  const classes = cn(
    BASE,
    VARIANT[variant],
    sizeClasses(size, SIZE, SIZE_MD),
    fullWidth && 'w-full',
    // loading blocks the button but keeps it at full strength
    disabled && !loading && 'opacity-50',
    (disabled || loading) && 'pointer-events-none',
    className,
  );
  const content = (
    <>
      {loading ? <Spinner /> : Leading ? <Leading /> : null}
      {children}
      {Trailing ? <Trailing /> : null}
    </>
  );
  const sems = semAttributes(sem, semContent);
  if (href !== undefined) {
    const inert = disabled || loading || isUnsafeUrl(href);
    if (inert) {
      return (
        <a
          ref={ref as React.Ref<HTMLAnchorElement>}
          className={classes}
          aria-disabled="true"
          aria-busy={loading || undefined}
          {...sems}
          {...(rest as React.HTMLAttributes<HTMLAnchorElement>)}
        >
          {content}
        </a>
      );
    }
    return (
      <AnyLink
        ref={ref as React.Ref<HTMLAnchorElement>}
        to={href}
        className={classes}
        sem={sem}
        semContent={semContent}
        {...(rest as React.HTMLAttributes<HTMLAnchorElement>)}
      >
        {content}
      </AnyLink>
    );
  }
  return (
    <button
      ref={ref as React.Ref<HTMLButtonElement>}
      type={type}
      className={classes}
      disabled={disabled || loading}
      aria-busy={loading || undefined}
      {...sems}
      {...rest}
    >
      {content}
    </button>
  );
});

export interface IconButtonProps extends NativeButton, SemProps {
  label: string;
  icon: IconType;
  variant?: ButtonVariant | 'raised';
  size?: Responsive<Size> | 'nav';
  pressed?: boolean;
  pressedTone?: 'default' | 'favorite';
  loading?: boolean;
  href?: string;
}

export const IconButton = forwardRef<HTMLButtonElement, IconButtonProps>(function IconButton(
  {
    label,
    icon: IconDef,
    variant = 'ghost',
    size = 'md',
    pressed,
    pressedTone = 'default',
    loading = false,
    disabled,
    className,
    sem,
    semContent,
    ...rest
  },
  ref,
) {
  const pressedClass = pressed ? (pressedTone === 'favorite' ? 'text-favorite' : 'bg-fg text-background hover:bg-fg') : '';
  return (
    <button
      ref={ref}
      type="button"
      aria-label={label}
      title={label}
      aria-pressed={pressed === undefined ? undefined : pressed}
      aria-busy={loading || undefined}
      disabled={disabled || loading}
      className={cn(
        BASE,
        'px-0 rounded-full',
        VARIANT[variant],
        size === 'nav' ? SQUARE.nav : sizeClasses(size, SQUARE, SQUARE_MD),
        disabled && !loading && 'opacity-50',
        pressedClass,
        className,
      )}
      {...semAttributes(sem, semContent)}
      {...rest}
    >
      {loading ? <Spinner /> : <IconDef />}
    </button>
  );
});
