// The row that closes a build: the unchanged line of a stopped run, the summary, the
// completed tasks and (on the newest result only) the next ideas, then the action bar.
import { useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import type { ChatMessage } from '../agent/types';
import { ActionBar } from './ActionBar';
import { openStates } from './boundedStore';
import { useRowActions } from './rowContext';
import { SafeMarkdown } from './SafeMarkdown';
import { BulbIcon } from '../../components/kit/icons';

interface Titled {
  id?: string;
  title?: string;
  description?: string;
}

const listOf = (v: unknown): Titled[] =>
  Array.isArray(v) ? v.filter((x): x is Titled => Boolean(x) && typeof (x as Titled).title === 'string') : [];

function Fold({
  storeKey,
  label,
  items,
  icon,
  onPick,
}: {
  storeKey: string;
  label: string;
  items: Titled[];
  icon: ReactNode;
  onPick?(item: Titled): void;
}) {
  const [open, setOpen] = useState(() => openStates.get(storeKey) ?? false);
  if (!items.length) return null;
  return (
    <div className="mt-2">
      <button
        type="button"
        aria-expanded={open}
        onClick={() => (openStates.set(storeKey, !open), setOpen(!open))}
        className="text-sm font-medium"
      >
        {label} <span className="text-muted-foreground">{items.length}</span>
      </button>
      {open && (
        <ul className="mt-1 space-y-1">
          {items.map((item, i) => (
            <li key={item.id ?? i} className="flex gap-2 text-sm">
              <span aria-hidden>{icon}</span>
              {onPick ? (
                <button type="button" className="text-left underline-offset-2 hover:underline" onClick={() => onPick(item)}>
                  {item.title}
                </button>
              ) : (
                <span>{item.title}</span>
              )}
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

export interface ResultRowProps {
  sessionId: string | null;
  summary: ChatMessage | null;
  standalone: boolean;
  copyText: string;
  stoppedUnchanged: boolean;
  rowKey: string;
  firstRun?: boolean;
}

export function ResultRow({ sessionId, summary, standalone, copyText, stoppedUnchanged, rowKey, firstRun }: ResultRowProps) {
  const { t } = useTranslation('studio');
  const a = useRowActions();
  const meta = summary?.metadata ?? {};
  const id = summary?.id ?? rowKey;
  const newest = a.newestResultKey === rowKey;
  return (
    <div className="group" data-testid="result-row">
      {stoppedUnchanged && <p className="text-sm text-muted-foreground">{t('runEnd.stoppedUnchanged')}</p>}
      {standalone && summary && <SafeMarkdown text={typeof meta.phase_summary === 'string' ? meta.phase_summary : summary.content} />}
      {!stoppedUnchanged && (
        <>
          <Fold storeKey={`summary:${id}:tasks`} label={t('chat.completed.tasks')} items={listOf(meta.completed)} icon="✓" />
          {newest && (
            <Fold
              storeKey={`summary:${id}:next`}
              label={t('chat.completed.nextIdeas')}
              items={listOf(meta.next_features)}
              icon={<BulbIcon className="inline-block" />}
              onPick={(item) => a.onSelectFeature(`${item.title}: ${item.description ?? ''}`.replace(/: $/, ''))}
            />
          )}
        </>
      )}
      <ActionBar
        gameId={a.gameId}
        sessionId={sessionId}
        copyText={copyText || summary?.content || ''}
        timestamp={summary?.timestamp ?? null}
        turnKind={(firstRun ?? sessionId === a.firstRun) ? 'generation' : 'continuation'}
        alwaysShown={!a.isGenerating && newest}
      />
    </div>
  );
}
