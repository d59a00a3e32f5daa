// The audit log (administrators): newest first, the actor and time of each entry, a
// shield for staff access, and older pages on request.
import { BuildingIcon, Button, FileIcon, MailIcon, MoreIcon, Pill, PlayIcon, ShieldIcon, UserIcon, type IconType } from '../components/kit';
import { formatShortDate } from '../lib/i18n/formats';
import { useAudit } from './companyApi';
import { auditActor, auditIcon, type AuditEntry, type AuditIcon } from './companyRoles';
import { SettingsPageShell } from './SettingsPageShell';
import { useCompanyTexts, type CompanyT } from './texts';

// Drawn from the icon set, never as emoji: the system fonts may lack those glyphs.
const ICON: Record<AuditIcon, IconType> = {
  member: UserIcon,
  invite: MailIcon,
  policy: FileIcon,
  game: PlayIcon,
  organization: BuildingIcon,
  staff: ShieldIcon,
  other: MoreIcon,
};

export function CompanyAudit() {
  const t = useCompanyTexts();
  const audit = useAudit();
  const entries = audit.data?.pages.flatMap((p) => p.results) ?? [];
  return (
    <SettingsPageShell title={t('audit.pageTitle')} heading={t('audit.heading')} subtitle={t('audit.subtitle')}>
      {audit.isError && entries.length === 0 ? (
        <div className="flex items-center gap-3">
          <p className="text-sm">{t('audit.loadFailed')}</p>
          <Button size="sm" variant="secondary" onClick={() => void audit.refetch()}>
            {t('audit.retry')}
          </Button>
        </div>
      ) : audit.isPending ? (
        <div className="min-h-[30vh]" aria-busy="true" />
      ) : entries.length === 0 ? (
        <p className="text-sm text-fg-secondary">{t('audit.empty')}</p>
      ) : (
        <ul className="flex flex-col divide-y divide-border rounded-12 border border-border" data-testid="audit-list">
          {entries.map((e, i) => (
            <AuditRow key={e.id ?? i} t={t} entry={e} />
          ))}
        </ul>
      )}
      {audit.hasNextPage && (
        <div>
          <Button size="sm" variant="secondary" loading={audit.isFetchingNextPage} onClick={() => void audit.fetchNextPage()}>
            {t('audit.loadOlder')}
          </Button>
        </div>
      )}
    </SettingsPageShell>
  );
}

function AuditRow({ t, entry }: { t: CompanyT; entry: AuditEntry }) {
  const actor = auditActor(entry);
  const icon = auditIcon(entry);
  const Icon = ICON[icon];
  return (
    <li className="flex items-start gap-3 p-3 text-sm" data-audit-action={entry.action}>
      <span aria-hidden="true" data-icon={icon} className="mt-0.5 text-fg-secondary">
        <Icon />
      </span>
      <div className="min-w-0 flex-1">
        <p>
          <span className="font-medium">
            {actor.kind === 'staff' ? t('audit.staff') : actor.kind === 'system' ? t('audit.system') : actor.name}
          </span>
          {actor.kind === 'staff' && <Pill className="ms-2">{t('audit.staffBadge')}</Pill>}
        </p>
        {entry.summary && <p className="text-fg-secondary">{entry.summary}</p>}
      </div>
      <time dateTime={entry.created_at} className="shrink-0 text-xs text-fg-secondary">
        {formatShortDate(entry.created_at, undefined, {
          year: 'numeric',
          month: 'short',
          day: 'numeric',
          hour: '2-digit',
          minute: '2-digit',
        }) ?? ''}
      </time>
    </li>
  );
}
