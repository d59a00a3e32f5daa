import type { ButtonHTMLAttributes } from 'react';
import { cn } from './cn';
import { semAttributes, type SemProps } from '../../lib/telemetry/sem';

export interface ToggleProps extends Omit<ButtonHTMLAttributes<HTMLButtonElement>, 'onChange'>, SemProps {
  checked: boolean;
  onCheckedChange: (checked: boolean) => void;
  label?: string;
  labelledby?: string;
  busy?: boolean;
}

/** The kit's switch: 40 x 24 track, 20 px thumb travelling 16 px; on = fg track. */
export function Toggle({ checked, onCheckedChange, label, labelledby, busy, disabled, className, sem, semContent, ...rest }: ToggleProps) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={checked}
      aria-label={labelledby ? undefined : label}
      aria-labelledby={labelledby}
      aria-busy={busy || undefined}
      disabled={disabled}
      onClick={() => !busy && onCheckedChange(!checked)}
      className={cn(
        'relative inline-flex h-6 w-10 shrink-0 items-center rounded-full transition-colors duration-fast',
        'focus-visible:outline focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-fg disabled:opacity-50',
        checked ? 'bg-fg' : 'bg-muted',
        className,
      )}
      {...semAttributes(sem, semContent)}
      {...rest}
    >
      <span
        aria-hidden="true"
        className={cn(
          'absolute left-0.5 h-5 w-5 rounded-full shadow-thumb transition-transform duration-fast ease-enter',
          checked ? 'translate-x-4 bg-background' : 'translate-x-0 bg-fg',
        )}
      />
    </button>
  );
}

export interface SwitchProps extends Omit<ButtonHTMLAttributes<HTMLButtonElement>, 'onChange'> {
  checked: boolean;
  onChange: (checked: boolean) => void;
  label?: string;
}

/** The older switch: 44 x 24 with an accent track when on. */
export function Switch({ checked, onChange, label, disabled, className, ...rest }: SwitchProps) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={checked}
      aria-label={label}
      disabled={disabled}
      onClick={() => onChange(!checked)}
      className={cn(
        'relative inline-flex h-6 w-11 shrink-0 items-center rounded-full transition-colors duration-fast',
        'focus-visible:outline focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-fg disabled:opacity-50',
        checked ? 'bg-accent' : 'bg-muted',
        className,
      )}
      {...rest}
    >
      <span
        aria-hidden="true"
        className={cn(
          'absolute left-0.5 h-5 w-5 rounded-full bg-white shadow-thumb transition-transform duration-fast',
          checked ? 'translate-x-5' : 'translate-x-0',
        )}
      />
    </button>
  );
}
