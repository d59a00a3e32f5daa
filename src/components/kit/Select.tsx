import { forwardRef, type SelectHTMLAttributes } from 'react';
import { cn } from './cn';
import { ChevronDownIcon } from './icons';
import { useFieldControl } from './Input';

export interface SelectOption {
  value: string;
  label: string;
  disabled?: boolean;
}

export interface SelectProps extends Omit<SelectHTMLAttributes<HTMLSelectElement>, 'size'> {
  options: SelectOption[];
  size?: 'md' | 'lg';
  onValueChange?: (value: string) => void;
}

export const Select = forwardRef<HTMLSelectElement, SelectProps>(function Select(
  { options, size = 'md', onValueChange, onChange, className, ...rest },
  ref,
) {
  const wiring = useFieldControl(rest);
  return (
    <div className="relative flex items-center">
      <select
        ref={ref}
        className={cn(
          'w-full appearance-none rounded-12 border border-border bg-input pl-3 pr-9 text-fg outline-none',
          'focus-visible:outline focus-visible:outline-2 focus-visible:outline-ring aria-[invalid=true]:border-failed disabled:opacity-50',
          size === 'md' ? 'h-10 text-sm' : 'h-12 text-base',
          className,
        )}
        onChange={(e) => {
          onChange?.(e);
          onValueChange?.(e.target.value);
        }}
        {...rest}
        {...wiring}
      >
        {options.map((o) => (
          <option key={o.value} value={o.value} disabled={o.disabled}>
            {o.label}
          </option>
        ))}
      </select>
      <ChevronDownIcon className="pointer-events-none absolute right-3 text-fg-tertiary" />
    </div>
  );
});
