import { isValidElement, type MouseEvent, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { Button, type ButtonVariant } from './Button';
import { cn } from './cn';
import { RetryIcon, type IconType } from './icons';
import { Text } from './Text';

export interface EmptyAction {
  label: string;
  href?: string;
  onClick?: (event: MouseEvent<HTMLElement>) => void;
  icon?: IconType;
  variant?: ButtonVariant;
}

export interface EmptyStateProps {
  icon?: IconType;
  art?: ReactNode;
  title?: ReactNode;
  body?: ReactNode;
  action?: ReactNode | EmptyAction;
  secondaryAction?: ReactNode | EmptyAction;
  variant?: 'plain' | 'card' | 'inline';
  role?: string;
  className?: string;
}

function renderAction(action: ReactNode | EmptyAction, fallbackVariant: ButtonVariant) {
  if (action === undefined || action === null || isValidElement(action) || typeof action !== 'object') return action as ReactNode;
  const a = action as EmptyAction;
  return (
    <Button variant={a.variant ?? fallbackVariant} size="sm" href={a.href} onClick={a.onClick} leadingIcon={a.icon}>
      {a.label}
    </Button>
  );
}

const VARIANT = {
  plain: 'flex flex-col items-center text-center gap-3 px-6 py-10',
  card: 'flex flex-col items-center text-center gap-3 px-6 py-10 rounded-card border border-dashed border-line',
  inline: 'flex flex-col items-start gap-2 py-3',
} as const;

export function EmptyState({
  icon: IconDef,
  art,
  title,
  body,
  action,
  secondaryAction,
  variant = 'plain',
  role,
  className,
}: EmptyStateProps) {
  return (
    <div role={role} className={cn(VARIANT[variant], className)}>
      {art ?? (IconDef && <IconDef className="text-[28px] text-fg-tertiary" />)}
      {title && (
        <Text variant="cardTitle" as="h3">
          {title}
        </Text>
      )}
      {body && (
        <Text variant="small" tone="secondary" as="p">
          {body}
        </Text>
      )}
      {(action || secondaryAction) && (
        <div className="mt-1 flex flex-wrap items-center gap-2">
          {renderAction(action, 'primary')}
          {renderAction(secondaryAction, 'ghost')}
        </div>
      )}
    </div>
  );
}

export interface ErrorBlockProps {
  onRetry?: () => void;
  title?: ReactNode;
  body?: ReactNode;
  retrying?: boolean;
  className?: string;
}

/** A load failure, announced, with a Retry button. */
export function ErrorBlock({ onRetry, title, body, retrying, className }: ErrorBlockProps) {
  const { t } = useTranslation('kit');
  return (
    <EmptyState
      variant="card"
      role="alert"
      className={className}
      title={title ?? t('error.title', "We couldn't load this")}
      body={body ?? t('error.body', 'Check your connection, then try again.')}
      action={
        onRetry ? (
          <Button
            variant="secondary"
            size="sm"
            onClick={onRetry}
            aria-busy={retrying || undefined}
            leadingIcon={(p) => <RetryIcon {...p} className={cn(retrying && 'kit-spin')} />}
          >
            {t('error.retry', 'Retry')}
          </Button>
        ) : undefined
      }
    />
  );
}
