// Prompts waiting for the running engine build: a collapsible list above the prompt bar
// with pause, clear, edit and remove, reordered by dragging a handle or with the arrow
// keys on it.
import { useRef, useState, type KeyboardEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { usePointerReorder } from '../../components/kit/usePointerReorder';
import { StorageKeyFor } from '../../lib/storage/storageKeys';
import { localStore } from '../../lib/storage/safeStorage';
import type { QueueItem } from '../agent/types';
import { attachmentCount, DRAG_THRESHOLD_PX, dropIndex, isSending, moveId } from './queueRules';
import { PaperclipIcon } from '../../components/kit/icons';

export interface QueueListProps {
  gameId: number;
  items: QueueItem[];
  paused: boolean;
  editingId: number | null;
  onRemove(id: number): void;
  onClear(): void;
  onReorder(ids: number[]): void;
  onSetPaused(paused: boolean): void;
  onEdit(id: number): void;
}

function useOpenChip(gameId: number): [boolean, (open: boolean) => void] {
  const key = StorageKeyFor.composerChip('queue', String(gameId));
  const [open, setOpen] = useState(() => localStore.get(key) === '1');
  return [open, (next) => (localStore.set(key, next ? '1' : '0'), setOpen(next))];
}

type Box = { top: number; height: number };

export function QueueList(p: QueueListProps) {
  const { t } = useTranslation('studio');
  const [open, setOpen] = useOpenChip(p.gameId);
  const rows = useRef<(HTMLLIElement | null)[]>([]);
  const ids = p.items.map((i) => i.id);

  const reorder = (from: number, to: number) => {
    const next = moveId(ids, from, to);
    if (next.some((id, i) => id !== ids[i])) p.onReorder(next);
  };
  const drag = usePointerReorder<number, Box[]>({
    threshold: DRAG_THRESHOLD_PX,
    // The rows stay put while one is dragged, so their boxes are read once per drag.
    measure: () => rows.current.slice(0, p.items.length).map((r) => r?.getBoundingClientRect() ?? { top: 0, height: 0 }),
    target: (e, boxes, from) => dropIndex(e.clientY, boxes, from),
    onDrop: reorder,
  });
  const onHandleKey = (e: KeyboardEvent<HTMLButtonElement>, index: number) => {
    const step = e.key === 'ArrowUp' ? -1 : e.key === 'ArrowDown' ? 1 : 0;
    if (!step) return;
    e.preventDefault();
    reorder(index, index + step);
  };

  const label = p.paused ? t('chat.queuePausedCount', { count: p.items.length }) : t('chat.queuedMessages', { count: p.items.length });
  return (
    <section className="border-t border-border px-3 pt-2 text-sm" data-composer-part="queue" data-testid="queue-list">
      <div className="flex items-center gap-2">
        <button
          type="button"
          aria-expanded={open}
          onClick={() => setOpen(!open)}
          className={`flex-1 text-left text-xs font-medium ${p.paused ? 'text-warning' : 'text-muted-foreground'}`}
        >
          {open ? '▾' : '▸'} {label}
        </button>
        <button type="button" onClick={() => p.onSetPaused(!p.paused)} className="text-xs underline">
          {p.paused ? t('chat.queueResume') : t('chat.queuePause')}
        </button>
        {p.items.length > 1 && (
          <button type="button" onClick={p.onClear} className="text-xs underline">
            {t('chat.clearAll')}
          </button>
        )}
      </div>
      {open && (
        <ol className="mt-1 max-h-[240px] overflow-y-auto">
          {p.items.map((item, index) => {
            const sending = isSending(item);
            const count = attachmentCount(item);
            return (
              <li
                key={item.id}
                ref={(el) => {
                  rows.current[index] = el;
                }}
                data-testid="queue-item"
                data-editing={p.editingId === item.id}
                className={`flex items-center gap-2 rounded-md px-1 py-1 ${p.editingId === item.id ? 'bg-pill' : ''} ${drag.dragging === index ? 'opacity-60' : ''} ${drag.dragging !== null && drag.over === index && drag.dragging !== index ? 'ring-1 ring-border' : ''}`}
              >
                <button
                  type="button"
                  aria-label={t('chat.queueDrag')}
                  title={t('chat.queueDrag')}
                  disabled={sending}
                  onPointerDown={(e) => drag.onPointerDown(index, e)}
                  onKeyDown={(e) => onHandleKey(e, index)}
                  className="cursor-grab touch-none px-1 text-muted-foreground disabled:cursor-default"
                >
                  ⠿
                </button>
                <span className="w-4 text-xs text-muted-foreground">{index + 1}</span>
                <span className="min-w-0 flex-1 truncate">{item.prompt.trim() || t('chat.attachmentsOnly')}</span>
                {sending && (
                  <span className="text-xs text-muted-foreground" role="status">
                    <span className="inline-block animate-spin">◌</span> {t('chat.queueSending')}
                  </span>
                )}
                {count > 1 && (
                  <span className="text-xs text-muted-foreground" aria-label={t('chat.queueAttachments', { count })}>
                    <PaperclipIcon className="inline-block" /> {count}
                  </span>
                )}
                {!sending && (
                  <>
                    <button
                      type="button"
                      onClick={() => p.onEdit(item.id)}
                      aria-label={t('chat.queueEdit')}
                      title={t('chat.queueEdit')}
                      className="text-xs"
                    >
                      ✎
                    </button>
                    <button
                      type="button"
                      onClick={() => p.onRemove(item.id)}
                      aria-label={t('chat.queueRemove')}
                      title={t('chat.queueRemove')}
                      className="text-xs"
                    >
                      ✕
                    </button>
                  </>
                )}
              </li>
            );
          })}
        </ol>
      )}
    </section>
  );
}
