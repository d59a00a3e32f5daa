import { forwardRef, type AnchorHTMLAttributes, type ReactNode } from 'react';
import { Link as RouterLink } from 'react-router-dom';
import { cn } from './cn';
import { allowedUserLink, isAbsoluteUrl, isUnsafeUrl, isWebUrl } from './safeUrl';
import { semAttributes, type SemProps } from '../../lib/telemetry/sem';
import { prefetchRoute } from '../../lib/routePrefetch';

/** The storefront moved from /marketplace to /play; its category pages kept their form. */
export function appLinkTarget(to: string): string {
  if (!/^\/marketplace(\/|$|\?|#)/.test(to) || /^\/marketplace\/categories(\/|$|\?|#)/.test(to)) return to;
  return `/play${to.slice('/marketplace'.length)}`;
}

/** Warms the target page while the pointer is on the link (mouse only), on focus and on touch. */
function prefetchHandlers(to: string, rest: Omit<AnyLinkProps, 'to'>) {
  const path = to.split(/[?#]/)[0];
  const warm = () => prefetchRoute(path);
  return {
    onPointerEnter: (e: React.PointerEvent<HTMLAnchorElement>) => {
      if (e.pointerType === 'mouse') warm();
      rest.onPointerEnter?.(e);
    },
    onFocus: (e: React.FocusEvent<HTMLAnchorElement>) => {
      warm();
      rest.onFocus?.(e);
    },
    onTouchStart: (e: React.TouchEvent<HTMLAnchorElement>) => {
      warm();
      rest.onTouchStart?.(e);
    },
  };
}

export interface AnyLinkProps extends Omit<AnchorHTMLAttributes<HTMLAnchorElement>, 'href'>, SemProps {
  to: string;
  children?: ReactNode;
}

/**
 * One link for every kind of address: in-app routes, web addresses (new context,
 * no opener), mail and phone. A script-capable address renders as plain text.
 */
export const AnyLink = forwardRef<HTMLAnchorElement, AnyLinkProps>(function AnyLink({ to, sem, semContent, children, ...rest }, ref) {
  const sems = semAttributes(sem, semContent);
  if (isUnsafeUrl(to)) {
    const { className, style, id, title } = rest;
    return (
      <span className={className} style={style} id={id} title={title} {...sems}>
        {children}
      </span>
    );
  }
  if (isAbsoluteUrl(to)) {
    const web = isWebUrl(to);
    return (
      <a ref={ref} href={to} {...(web ? { target: '_blank', rel: 'noopener noreferrer' } : {})} {...rest} {...sems}>
        {children}
      </a>
    );
  }
  const target = appLinkTarget(to);
  const inApp = target.startsWith('/') && !target.startsWith('//') && (!rest.target || rest.target === '_self') && !rest.download;
  return (
    <RouterLink ref={ref} to={target} {...rest} {...(inApp ? prefetchHandlers(target, rest) : {})} {...sems}>
      {children}
    </RouterLink>
  );
});

const LINK_TONE = { primary: 'text-fg', secondary: 'text-fg-secondary hover:text-fg', accent: 'text-accent' } as const;
const UNDERLINE = { hover: 'no-underline hover:underline', always: 'underline', none: 'no-underline' } as const;

export interface LinkProps extends AnyLinkProps {
  tone?: keyof typeof LINK_TONE;
  underline?: keyof typeof UNDERLINE;
  /** The hit area covers the enclosing (relative) card. */
  stretched?: boolean;
}

export const Link = forwardRef<HTMLAnchorElement, LinkProps>(function Link(
  { tone = 'primary', underline = 'hover', stretched, className, ...rest },
  ref,
) {
  return (
    <AnyLink
      ref={ref}
      className={cn(
        'underline-offset-2 rounded-3 focus-visible:outline focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-fg',
        LINK_TONE[tone],
        UNDERLINE[underline],
        stretched &&
          'static after:absolute after:inset-0 after:rounded-[inherit] after:content-[""] focus-visible:outline-none focus-visible:after:outline focus-visible:after:outline-2 focus-visible:after:-outline-offset-2 focus-visible:after:outline-fg',
        className,
      )}
      {...rest}
    />
  );
});

export interface UserLinkProps extends Omit<AnyLinkProps, 'to'> {
  /** An address that came from the server or from a user. */
  href: string | null | undefined;
  /** Schemes beyond https that this place accepts. */
  allow?: ReadonlyArray<'mailto' | 'tel'>;
}

/**
 * A link whose address came from outside: rendered only for in-app paths and https
 * (plus mailto:/tel: where allowed); anything else shows as plain text.
 */
export const UserLink = forwardRef<HTMLAnchorElement, UserLinkProps>(function UserLink({ href, allow = [], children, ...rest }, ref) {
  const safe = allowedUserLink(href, allow);
  if (safe === null) {
    return (
      <span className={rest.className} {...semAttributes(rest.sem, rest.semContent)}>
        {children}
      </span>
    );
  }
  return (
    <AnyLink ref={ref} to={safe} {...rest}>
      {children}
    </AnyLink>
  );
});
