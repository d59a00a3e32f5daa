import { createContext, forwardRef, useContext, useId, type InputHTMLAttributes, type ReactNode, type TextareaHTMLAttributes } from 'react';
import { cn } from './cn';

interface FieldWiring {
  id: string;
  describedBy?: string;
  invalid: boolean;
}
const FieldContext = createContext<FieldWiring | null>(null);

/** The control inside a Field takes its id, description and invalid state from it. */
export function useFieldControl(own: { id?: string; 'aria-describedby'?: string; 'aria-invalid'?: unknown }) {
  const field = useContext(FieldContext);
  const invalidOwn = own['aria-invalid'] === true || own['aria-invalid'] === 'true';
  return {
    id: own.id ?? field?.id,
    'aria-describedby': [own['aria-describedby'], field?.describedBy].filter(Boolean).join(' ') || undefined,
    'aria-invalid': field?.invalid || invalidOwn || undefined,
  };
}

export interface FieldProps {
  label?: ReactNode;
  aside?: ReactNode;
  description?: ReactNode;
  error?: ReactNode;
  id?: string;
  className?: string;
  children: ReactNode;
}

export function Field({ label, aside, description, error, id, className, children }: FieldProps) {
  const auto = useId();
  const controlId = id ?? `field-${auto}`;
  const hasError = error !== undefined && error !== null && error !== false && error !== '';
  const noteId = `${controlId}-note`;
  const hasNote = hasError || (description !== undefined && description !== null);
  return (
    <FieldContext.Provider value={{ id: controlId, describedBy: hasNote ? noteId : undefined, invalid: hasError }}>
      <div className={cn('flex flex-col gap-1.5', className)}>
        {(label || aside) && (
          <div className="flex items-baseline justify-between gap-2">
            {label && (
              <label htmlFor={controlId} className="text-sm font-medium text-fg">
                {label}
              </label>
            )}
            {aside && <span className="text-xs text-fg-tertiary">{aside}</span>}
          </div>
        )}
        {children}
        {/* An error takes the description's place and is announced. */}
        {hasError ? (
          <p id={noteId} role="alert" className="text-xs text-failed">
            {error}
          </p>
        ) : hasNote ? (
          <p id={noteId} className="text-xs text-fg-secondary">
            {description}
          </p>
        ) : null}
      </div>
    </FieldContext.Provider>
  );
}

const CONTROL_BASE =
  'w-full text-fg placeholder:text-fg-tertiary transition-colors duration-fast outline-none disabled:opacity-50 aria-[invalid=true]:border-failed aria-[invalid=true]:focus-visible:outline-failed';
const VARIANT = {
  box: 'rounded-12 border border-border bg-input focus-visible:border-border-hover focus-visible:outline focus-visible:outline-2 focus-visible:outline-offset-0 focus-visible:outline-ring',
  search: 'rounded-full border border-transparent bg-pill focus-visible:outline focus-visible:outline-2 focus-visible:outline-ring',
  bare: 'border-0 bg-transparent',
} as const;
const HEIGHT = { md: 'h-10 text-sm', lg: 'h-12 text-base' } as const;

export interface InputProps extends Omit<InputHTMLAttributes<HTMLInputElement>, 'size'> {
  size?: keyof typeof HEIGHT;
  variant?: keyof typeof VARIANT;
  align?: 'start' | 'center' | 'end';
  mono?: boolean;
  leading?: ReactNode;
  trailing?: ReactNode;
}

export const Input = forwardRef<HTMLInputElement, InputProps>(function Input(
  { size = 'md', variant = 'box', align, mono, leading, trailing, className, ...rest },
  ref,
) {
  const wiring = useFieldControl(rest);
  return (
    <div className="relative flex items-center">
      {leading && <span className="pointer-events-none absolute left-3 flex text-fg-tertiary">{leading}</span>}
      <input
        ref={ref}
        className={cn(
          CONTROL_BASE,
          VARIANT[variant],
          HEIGHT[size],
          variant === 'bare' ? 'px-0' : 'px-3',
          leading && 'pl-9',
          trailing && 'pr-9',
          align && { start: 'text-start', center: 'text-center', end: 'text-end' }[align],
          mono && 'font-mono',
          className,
        )}
        {...rest}
        {...wiring}
      />
      {trailing && <span className="absolute right-3 flex text-fg-tertiary">{trailing}</span>}
    </div>
  );
});

export interface TextareaProps extends TextareaHTMLAttributes<HTMLTextAreaElement> {
  variant?: keyof typeof VARIANT;
  mono?: boolean;
}

export const Textarea = forwardRef<HTMLTextAreaElement, TextareaProps>(function Textarea(
  { rows = 3, variant = 'box', mono, className, ...rest },
  ref,
) {
  const wiring = useFieldControl(rest);
  return (
    <textarea
      ref={ref}
      rows={rows}
      className={cn(CONTROL_BASE, VARIANT[variant], 'px-3 py-2 text-sm', mono && 'font-mono', className)}
      {...rest}
      {...wiring}
    />
  );
});
