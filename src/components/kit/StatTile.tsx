import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { AnyLink } from './AnyLink';
import { cn } from './cn';
import { useKitOptions } from './KitOptions';
import { SkeletonBlock } from './Skeleton';
import { Text } from './Text';

export interface StatTileProps {
  value?: ReactNode;
  label: ReactNode;
  delta?: ReactNode;
  foot?: ReactNode;
  chart?: ReactNode;
  href?: string;
  size?: 'md' | 'sm';
  order?: 'number' | 'label';
  loading?: boolean;
  className?: string;
}

export function StatTile({ value, label, delta, foot, chart, href, size = 'md', order, loading, className }: StatTileProps) {
  const { t } = useTranslation('kit');
  const options = useKitOptions();
  const labelFirst = (order ?? options.tileOrder) === 'label';
  const upper = options.labelCase === 'upper';
  const missing = value === undefined || value === null || value === '';
  const figure = loading ? (
    <SkeletonBlock width="60%" height={size === 'md' ? 32 : 24} />
  ) : (
    <Text variant={size === 'md' ? 'figure' : 'figureSm'} as="span" className="block">
      {missing ? t('number.none', '–') : value}
    </Text>
  );
  const labelEl = (
    <Text variant="label" as="span" className={cn('block', upper && 'uppercase tracking-[0.06em] text-[11px]')}>
      {label}
    </Text>
  );
  const body = (
    <>
      <div className="flex flex-col gap-1">
        {labelFirst
          ? [<div key="l">{labelEl}</div>, <div key="f">{figure}</div>]
          : [<div key="f">{figure}</div>, <div key="l">{labelEl}</div>]}
      </div>
      {delta && <div className="text-xs">{delta}</div>}
      {chart}
      {foot && (
        <Text variant="meta" as="div">
          {foot}
        </Text>
      )}
    </>
  );
  const classes = cn(
    'relative flex flex-col gap-2 rounded-card bg-surface p-[var(--kit-card-pad)]',
    href && 'hover:bg-elevated',
    className,
  );
  return href ? (
    <AnyLink to={href} className={classes}>
      {body}
    </AnyLink>
  ) : (
    <div className={classes}>{body}</div>
  );
}
