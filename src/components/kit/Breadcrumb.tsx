import { useTranslation } from 'react-i18next';
import { AnyLink } from './AnyLink';

export interface BreadcrumbItem {
  label: string;
  href?: string;
}

export function Breadcrumb({ items, label }: { items: BreadcrumbItem[]; label?: string }) {
  const { t } = useTranslation('kit');
  return (
    <nav aria-label={label ?? t('breadcrumb.label', 'Breadcrumb')}>
      <ol className="flex flex-wrap items-center gap-1.5 text-sm text-fg-secondary">
        {items.map((item, i) => {
          const last = i === items.length - 1;
          return (
            <li key={`${i}-${item.label}`} className="flex items-center gap-1.5">
              {last || !item.href ? (
                <span aria-current={last ? 'page' : undefined} className={last ? 'text-fg' : undefined}>
                  {item.label}
                </span>
              ) : (
                <AnyLink to={item.href} className="hover:text-fg hover:underline">
                  {item.label}
                </AnyLink>
              )}
              {!last && <span aria-hidden="true">/</span>}
            </li>
          );
        })}
      </ol>
    </nav>
  );
}
