// The status bar: the sync pill and the agent on the left, the open file on the right.
import { useTranslation } from 'react-i18next';
import { cn } from '../../components/kit';
import type { AgentState, FileBuffer, MirrorProgress, SyncStatus } from '../../lib/sync/types';
import { languageName, languageOf } from './editor/language';
import { formatSize } from './format';
import { syncPillOf } from './syncPill';

export interface StatusBarProps {
  status: SyncStatus;
  agentState: AgentState;
  mirrorErrors: string[] | null;
  mirrorProgress: MirrorProgress | null;
  activePath: string | null;
  buffer: FileBuffer | undefined;
  size: number | undefined;
  cursor: { line: number; column: number } | null;
  onRetryMirror: () => void;
  onReconnect: () => void;
}

export function StatusBar(p: StatusBarProps) {
  const { t } = useTranslation('studio');
  const pill = syncPillOf(p);
  const label = pill ? t(pill.key, pill.text, pill.vars ?? {}) : '';
  const dot = pill && (
    <span
      className={cn('h-2 w-2 rounded-full', pill.pulse && 'animate-pulse')}
      style={{ background: pill.color, boxShadow: `0 0 6px ${pill.color}` }}
    />
  );
  const language = p.activePath ? languageOf(p.activePath) : null;
  const size = p.buffer?.size ?? p.size;

  return (
    <div
      role="status"
      aria-live="polite"
      className="flex items-center gap-3 border-t border-border px-3 py-1 text-xs text-fg-secondary"
      data-testid="status-bar"
    >
      {pill &&
        (pill.kind === 'bad' ? (
          <button
            type="button"
            aria-label={t('sync.retry', 'Retry sync')}
            title={t('codeWorkspace.pill.retryTitle', 'Sync: {{label}} (click to retry)', { label })}
            onClick={pill.retry === 'mirror' ? p.onRetryMirror : p.onReconnect}
            className="flex items-center gap-1.5 rounded px-1 hover:bg-pill"
            data-testid="sync-pill"
            data-kind={pill.kind}
          >
            {dot}
            {label}
          </button>
        ) : (
          <span
            className="flex items-center gap-1.5"
            title={t('codeWorkspace.pill.title', 'Sync: {{label}}', { label })}
            data-testid="sync-pill"
            data-kind={pill.kind}
          >
            {dot}
            {label}
          </span>
        ))}
      {p.agentState === 'generating' ? (
        <span className="flex items-center gap-1.5" title={t('codeWorkspace.agent.busyTitle', 'Agent is mid-generation; saves are queued')}>
          <span className="h-2 w-2 animate-pulse rounded-full bg-attention" />
          {t('codeWorkspace.agent.busy', 'Agent editing')}
        </span>
      ) : (
        <span>{t('codeWorkspace.agent.idle', 'Agent idle')}</span>
      )}
      <span className="flex-1" />
      {p.activePath && language ? (
        <>
          <span title={t('codeWorkspace.status.language', 'Language: {{id}}', { id: language })}>{languageName(language)}</span>
          <span>UTF-8</span>
          {p.cursor && <span>{t('codeWorkspace.status.cursor', 'Ln {{line}}, Col {{column}}', p.cursor)}</span>}
          {size !== undefined && <span title={t('codeWorkspace.status.size', 'File size')}>{formatSize(size)}</span>}
        </>
      ) : (
        <span>{t('codeWorkspace.status.noFile', 'No file open')}</span>
      )}
    </div>
  );
}
