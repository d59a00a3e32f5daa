import { createContext, useContext, useEffect, type ReactNode } from 'react';
import { AnyLink } from './AnyLink';
import { cn } from './cn';
import { ChevronLeftIcon } from './icons';
import { Text } from './Text';

/** The shell's app bar reads the page title published here. */
export interface AppBarTitleSink {
  setTitle(title: string | null): void;
}
export const AppBarTitle = createContext<AppBarTitleSink | null>(null);

/** Publishes a title to the app bar while mounted. */
export function useAppBarTitle(title: string | null) {
  const sink = useContext(AppBarTitle);
  useEffect(() => {
    if (!sink || title === null) return;
    sink.setTitle(title);
    return () => sink.setTitle(null);
  }, [sink, title]);
}

export interface Eyebrow {
  name: string;
  image?: string;
  href?: string;
}

export interface PageHeaderProps {
  back?: { href: string; label: string };
  eyebrow?: ReactNode | Eyebrow;
  title: ReactNode;
  /** Title for the app bar; false opts out; text titles are used by default. */
  shellTitle?: string | false;
  phoneTitle?: 'bar' | 'page';
  subtitle?: ReactNode;
  actions?: ReactNode;
  switcher?: ReactNode;
  switcherActions?: ReactNode;
  className?: string;
}

const isEyebrowRecord = (v: unknown): v is Eyebrow => typeof v === 'object' && v !== null && 'name' in v && !('$$typeof' in v);

export function PageHeader({
  back,
  eyebrow,
  title,
  shellTitle,
  phoneTitle = 'page',
  subtitle,
  actions,
  switcher,
  switcherActions,
  className,
}: PageHeaderProps) {
  const published = shellTitle === false ? null : (shellTitle ?? (typeof title === 'string' ? title : null));
  useAppBarTitle(published);
  const eyebrowEl = isEyebrowRecord(eyebrow) ? (
    <span className="inline-flex items-center gap-2 text-sm text-fg-secondary">
      {eyebrow.image && <img src={eyebrow.image} alt="" className="h-5 w-5 rounded-full object-cover" />}
      {eyebrow.href ? (
        <AnyLink to={eyebrow.href} className="hover:text-fg">
          {eyebrow.name}
        </AnyLink>
      ) : (
        eyebrow.name
      )}
    </span>
  ) : (
    eyebrow
  );
  return (
    <header className={cn('mb-[var(--kit-page-header-gap)] flex flex-col gap-3', className)}>
      {back && (
        <AnyLink to={back.href} className="inline-flex items-center gap-1 self-start text-sm text-fg-secondary hover:text-fg">
          <ChevronLeftIcon />
          {back.label}
        </AnyLink>
      )}
      <div className="flex flex-wrap items-end justify-between gap-3">
        <div className="min-w-0">
          {eyebrowEl}
          {/* In "bar" mode phones show the title in the app bar; keep it for screen readers. */}
          <Text variant="pageTitle" className={cn(phoneTitle === 'bar' && 'max-md:sr-only')}>
            {title}
          </Text>
          {subtitle && (
            <Text variant="body" tone="secondary">
              {subtitle}
            </Text>
          )}
        </div>
        {actions && <div className="flex shrink-0 items-center gap-2">{actions}</div>}
      </div>
      {(switcher || switcherActions) && (
        <div className="flex flex-wrap items-center justify-between gap-3">
          {switcher}
          {switcherActions}
        </div>
      )}
    </header>
  );
}

/** A heading whose lead sits in a small glass pill above the line. */
export function H1Pill({ lead, line, className }: { lead: string; line: ReactNode; className?: string }) {
  const shown = lead.replace(/:\s*$/, '');
  const colon = shown !== lead;
  return (
    <h1 className={cn('flex flex-col items-start gap-3', className)}>
      <span className="rounded-full bg-nav-glass-top px-3 py-1 text-sm font-medium text-fg shadow-nav-glass-edge">
        {shown}
        {colon && <span className="sr-only">:</span>}
      </span>{' '}
      <span className="text-h1-sm md:text-h1 font-semibold">{line}</span>
    </h1>
  );
}
