import { useLayoutEffect, useRef, useState, type KeyboardEvent, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { motion, useReducedMotion } from 'framer-motion';
import { SNAPPY_SPRING } from './motion';
import { cn } from './cn';
import { useKitOptions } from './KitOptions';
import { semAttributes } from '../../lib/telemetry/sem';

export interface TabItem {
  value: string;
  label: ReactNode;
  count?: number;
  dot?: boolean;
  sem?: string;
}

export type TabsVariant = 'segmented' | 'underline' | 'pills';

export interface TabsProps {
  items: TabItem[];
  value: string | undefined;
  onValueChange: (value: string) => void;
  label: string;
  variant?: TabsVariant;
  size?: 'md' | 'sm';
  fill?: boolean;
  panelId?: string;
  className?: string;
}

const LIST: Record<TabsVariant, string> = {
  segmented: 'rounded-full bg-pill p-1',
  underline: 'border-b border-line gap-4',
  pills: 'gap-2',
};
const TAB: Record<TabsVariant, { base: string; on: string; off: string }> = {
  segmented: { base: 'rounded-full px-3', on: 'text-fg', off: 'text-tab-inactive hover:text-fg' },
  underline: { base: 'px-0.5', on: 'text-fg', off: 'text-tab-inactive hover:text-fg' },
  pills: { base: 'rounded-full px-3', on: 'bg-fg text-background', off: 'bg-pill text-fg-secondary hover:text-fg' },
};

/** Which tab sits in the tab order: the selected one, else the first. */
export function focusableIndex(items: TabItem[], value: string | undefined): number {
  const i = items.findIndex((item) => item.value === value);
  return i < 0 ? 0 : i;
}

export function Tabs({ items, value, onValueChange, label, variant, size = 'md', fill, panelId, className }: TabsProps) {
  const { switcher } = useKitOptions();
  const look = variant ?? switcher;
  const { t } = useTranslation('kit');
  const refs = useRef<Array<HTMLButtonElement | null>>([]);
  const listRef = useRef<HTMLDivElement | null>(null);
  const [indicator, setIndicator] = useState<{ left: number; width: number } | null>(null);
  const reduceMotion = useReducedMotion();
  const selected = items.findIndex((item) => item.value === value);
  const focusable = focusableIndex(items, value);

  useLayoutEffect(() => {
    const tab = refs.current[selected];
    if (!tab || look === 'pills') {
      setIndicator(null);
      return;
    }
    setIndicator({ left: tab.offsetLeft, width: tab.offsetWidth });
  }, [selected, look, items.length]);

  const move = (index: number) => {
    const n = items.length;
    const next = ((index % n) + n) % n;
    refs.current[next]?.focus();
    onValueChange(items[next].value);
  };
  const onKeyDown = (e: KeyboardEvent<HTMLButtonElement>, index: number) => {
    const keys: Record<string, number> = { ArrowRight: index + 1, ArrowLeft: index - 1, Home: 0, End: items.length - 1 };
    if (!(e.key in keys)) return;
    e.preventDefault();
    move(keys[e.key]);
  };

  return (
    <div
      ref={listRef}
      role="tablist"
      aria-label={label}
      className={cn('relative inline-flex items-center', LIST[look], fill && 'flex w-full', className)}
    >
      {indicator && (
        <motion.span
          aria-hidden="true"
          data-indicator=""
          className={cn(
            'absolute left-0',
            look === 'segmented' ? 'top-1 bottom-1 rounded-full bg-surface-2 shadow-thumb' : '-bottom-px h-0.5 bg-fg',
          )}
          initial={false}
          animate={{ x: indicator.left, width: indicator.width }}
          transition={reduceMotion ? { duration: 0 } : SNAPPY_SPRING}
        />
      )}
      {items.map((item, index) => {
        const on = index === selected;
        return (
          <button
            key={item.value}
            ref={(el) => {
              refs.current[index] = el;
            }}
            type="button"
            role="tab"
            id={panelId ? `${panelId}-tab-${item.value}` : undefined}
            aria-selected={on}
            aria-controls={panelId}
            tabIndex={index === focusable ? 0 : -1}
            onClick={() => onValueChange(item.value)}
            onKeyDown={(e) => onKeyDown(e, index)}
            className={cn(
              'relative z-[1] inline-flex items-center justify-center gap-1.5 whitespace-nowrap font-medium transition-colors duration-fast',
              'focus-visible:outline focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-fg',
              size === 'md' ? 'h-9 text-sm' : 'h-7 text-xs',
              look === 'underline' && (size === 'md' ? 'h-10' : 'h-8'),
              TAB[look].base,
              on ? TAB[look].on : TAB[look].off,
              fill && 'flex-1',
            )}
            {...semAttributes(item.sem)}
          >
            {item.label}
            {item.count !== undefined && <span className="tabular-nums text-fg-tertiary">{item.count}</span>}
            {item.dot && (
              <>
                <span aria-hidden="true" className="h-1.5 w-1.5 rounded-full bg-attention" />
                <span className="sr-only"> {t('tabs.attention', 'New activity')}</span>
              </>
            )}
          </button>
        );
      })}
    </div>
  );
}

export interface SegmentedTabsProps {
  tabs: TabItem[];
  value: string | undefined;
  onChange: (value: string) => void;
  label: string;
  fullWidth?: boolean;
  panelId?: string;
}

export function SegmentedTabs({ tabs, value, onChange, label, fullWidth, panelId }: SegmentedTabsProps) {
  return <Tabs items={tabs} value={value} onValueChange={onChange} label={label} variant="segmented" fill={fullWidth} panelId={panelId} />;
}
