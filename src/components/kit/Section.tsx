import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { AnyLink } from './AnyLink';
import { cn } from './cn';
import { ArrowRightIcon, type IconType } from './icons';
import { useKitOptions } from './KitOptions';
import { Pill } from './Pill';
import { Surface } from './Surface';
import { Text } from './Text';

export interface SeeAll {
  href: string;
  label?: string;
}

export function SeeAllLink({ href, label }: SeeAll) {
  const { t } = useTranslation('kit');
  const { seeAll } = useKitOptions();
  const text = label ?? t('seeAll', 'See all');
  if (seeAll === 'pill') {
    return (
      <Pill href={href} size="sm">
        {text} <ArrowRightIcon className="inline" />
      </Pill>
    );
  }
  return (
    <AnyLink to={href} className="inline-flex items-center gap-1 text-sm text-fg-secondary hover:text-fg">
      {text}
      <ArrowRightIcon />
    </AnyLink>
  );
}

export interface SectionHeaderProps {
  variant?: 'section' | 'panel' | 'card';
  size?: 'md' | 'lg';
  title: ReactNode;
  count?: number;
  subtitle?: ReactNode;
  icon?: IconType;
  seeAll?: SeeAll;
  action?: ReactNode;
  className?: string;
}

export function SectionHeader({
  variant = 'section',
  size = 'md',
  title,
  count,
  subtitle,
  icon: IconDef,
  seeAll,
  action,
  className,
}: SectionHeaderProps) {
  const titleVariant =
    variant === 'section' ? (size === 'lg' ? 'pageTitle' : 'sectionTitle') : variant === 'panel' ? 'panelLabel' : 'cardTitle';
  return (
    <div
      className={cn(
        'flex items-end justify-between gap-3',
        variant === 'section' && 'mb-[var(--kit-section-title-gap)]',
        variant === 'panel' && 'px-[var(--kit-panel-header-x)] py-[var(--kit-panel-header-y)]',
        className,
      )}
    >
      <div className="min-w-0">
        <Text variant={titleVariant} as={variant === 'section' ? 'h2' : 'h3'} className="flex items-center gap-2">
          {IconDef && <IconDef />}
          {title}
          {count !== undefined && <span className="tabular-nums text-fg-tertiary">{count}</span>}
        </Text>
        {subtitle && (
          <Text variant="small" tone="secondary" as="p">
            {subtitle}
          </Text>
        )}
      </div>
      <div className="flex shrink-0 items-center gap-2">
        {action}
        {seeAll && <SeeAllLink {...seeAll} />}
      </div>
    </div>
  );
}

export function PanelGroup({
  mode = 'panel',
  header,
  footer,
  className,
  children,
}: {
  mode?: 'panel' | 'card' | 'group';
  header?: ReactNode;
  footer?: ReactNode;
  className?: string;
  children: ReactNode;
}) {
  if (mode === 'group') {
    return (
      <section className={cn('flex flex-col gap-[var(--kit-gap)]', className)}>
        {header}
        {children}
        {footer}
      </section>
    );
  }
  return (
    <Surface
      as="section"
      padded={mode === 'card'}
      className={cn(mode === 'panel' && 'rounded-panel bg-panel p-[var(--kit-panel-pad)]', className)}
    >
      {header}
      {children}
      {footer}
    </Surface>
  );
}

export function PageStack({ className, children }: { className?: string; children: ReactNode }) {
  return <div className={cn('flex flex-col gap-[var(--kit-section-gap)]', className)}>{children}</div>;
}
