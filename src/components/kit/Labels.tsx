import type { ReactNode } from 'react';
import { cn } from './cn';
import { useKitOptions } from './KitOptions';

/** A field label, or a tile label (upper case when the kit options ask for it). */
export function KitLabel({ kind = 'field', className, children }: { kind?: 'field' | 'tile'; className?: string; children: ReactNode }) {
  const { labelCase } = useKitOptions();
  const upper = kind === 'tile' && labelCase === 'upper';
  return (
    <span className={cn('text-[13px] leading-[18px] text-fg-secondary', upper && 'uppercase text-[11px] tracking-[0.06em]', className)}>
      {children}
    </span>
  );
}

export function GroupLabel({ action, className, children }: { action?: ReactNode; className?: string; children: ReactNode }) {
  return (
    <div className={cn('flex items-center justify-between gap-2 px-1 pb-1.5', className)}>
      <span className="text-xs font-medium text-fg-tertiary">{children}</span>
      {action}
    </div>
  );
}
