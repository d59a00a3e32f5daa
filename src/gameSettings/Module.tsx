// The small frame every settings module shares: a titled card and its status line.
import type { ReactNode } from 'react';

export function Module({ id, title, children, hint }: { id?: string; title: string; hint?: string; children: ReactNode }) {
  return (
    <section id={id} className="flex flex-col gap-2 rounded-lg border border-neutral-200 p-4" aria-label={title}>
      <h3 className="font-semibold">{title}</h3>
      {hint ? <p className="text-sm text-neutral-500">{hint}</p> : null}
      {children}
    </section>
  );
}

export function Flash({ flash }: { flash: { ok: boolean; text: string } | null }) {
  if (!flash) return null;
  return (
    <p role={flash.ok ? 'status' : 'alert'} className={`text-sm ${flash.ok ? 'text-green-700' : 'text-red-700'}`}>
      {flash.text}
    </p>
  );
}

export const inputClass = 'w-full rounded border border-neutral-300 px-2 py-1 text-sm';
export const buttonClass = 'self-start rounded bg-neutral-900 px-3 py-1 text-sm text-white disabled:opacity-40';
export const quietButtonClass = 'self-start rounded border border-neutral-300 px-3 py-1 text-sm disabled:opacity-40';
