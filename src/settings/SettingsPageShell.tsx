// The frame of one settings page: the document title, the heading and its subtitle.
import type { ReactNode } from 'react';
import { PageTitle } from '../components/pageFrame';
import { cn } from '../components/kit';
import { SettingsSearch } from './SettingsSearch';

export function SettingsPageShell(p: {
  title: string;
  heading: string;
  subtitle?: string;
  width?: 'md' | 'lg';
  actions?: ReactNode;
  children: ReactNode;
}) {
  return (
    <div className={cn('flex flex-col gap-6', p.width === 'lg' ? 'max-w-4xl' : 'max-w-2xl')}>
      <PageTitle title={p.title} />
      <header className="flex items-start justify-between gap-4">
        <div>
          <h1 className="text-2xl font-semibold">{p.heading}</h1>
          {p.subtitle && <p className="mt-1 text-sm text-fg-secondary">{p.subtitle}</p>}
        </div>
        {p.actions ?? <SettingsSearch />}
      </header>
      {p.children}
    </div>
  );
}

export function SettingsSection({ title, children, id }: { title?: string; children: ReactNode; id?: string }) {
  return (
    <section className="flex flex-col gap-2" aria-labelledby={id}>
      {title && (
        <h2 id={id} className="text-base font-semibold">
          {title}
        </h2>
      )}
      <div className="flex flex-col gap-1 rounded-12 border border-border p-3">{children}</div>
    </section>
  );
}

/** A short-lived message: shown for `ms`, then gone. */
export function FormNote({ text, tone }: { text: string | null; tone: 'ok' | 'error' }) {
  if (!text) return null;
  return (
    <p role={tone === 'error' ? 'alert' : 'status'} className={cn('text-sm', tone === 'error' ? 'text-failed' : 'text-accent')}>
      {text}
    </p>
  );
}
