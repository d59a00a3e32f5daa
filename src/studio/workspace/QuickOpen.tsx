// Quick open: a dialog that finds a file by name as the user types.
import { useEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { cn, Modal } from '../../components/kit';
import { FileIcon } from './fileIcons';
import { rankPaths } from './quickOpen';

export interface QuickOpenProps {
  open: boolean;
  candidates: readonly string[];
  recent: readonly string[];
  onPick: (path: string) => void;
  onClose: () => void;
}

export function QuickOpen({ open, candidates, recent, onPick, onClose }: QuickOpenProps) {
  const { t } = useTranslation('studio');
  const [query, setQuery] = useState('');
  const [selected, setSelected] = useState(0);
  const list = useRef<HTMLUListElement>(null);
  const rows = useMemo(() => rankPaths(candidates, query, recent), [candidates, query, recent]);

  useEffect(() => {
    if (open) setQuery('');
  }, [open]);
  useEffect(() => setSelected(0), [rows]);
  useEffect(() => {
    list.current?.children[selected]?.scrollIntoView?.({ block: 'nearest' });
  }, [selected]);

  const pick = (path: string | undefined) => {
    if (!path) return;
    onClose();
    onPick(path);
  };

  return (
    <Modal
      open={open}
      onClose={onClose}
      title={t('codeWorkspace.quickOpen.title', 'Open file')}
      size="md"
      anchor="top"
      sem="code.quick.open"
    >
      <input
        autoFocus
        value={query}
        onChange={(e) => setQuery(e.target.value)}
        placeholder={t('codeWorkspace.quickOpen.placeholder', 'Type to search files…')}
        aria-label={t('codeWorkspace.quickOpen.placeholder', 'Type to search files…')}
        className="w-full rounded-md border border-border bg-input px-3 py-2 text-sm text-fg outline-none focus:border-accent"
        onKeyDown={(e) => {
          if (e.key === 'ArrowDown') {
            e.preventDefault();
            setSelected((s) => Math.min(rows.length - 1, s + 1));
          } else if (e.key === 'ArrowUp') {
            e.preventDefault();
            setSelected((s) => Math.max(0, s - 1));
          } else if (e.key === 'Enter') {
            e.preventDefault();
            pick(rows[selected]);
          }
        }}
      />
      {rows.length === 0 ? (
        <div className="py-6 text-center text-sm text-fg-tertiary">{t('codeWorkspace.quickOpen.empty', 'No matching files.')}</div>
      ) : (
        <ul ref={list} role="listbox" className="mt-2 max-h-[360px] overflow-auto" data-testid="quick-open-results">
          {rows.map((path, i) => {
            const at = path.lastIndexOf('/');
            return (
              <li
                key={path}
                role="option"
                aria-selected={i === selected}
                onMouseMove={() => setSelected(i)}
                onClick={() => pick(path)}
                className={cn('flex cursor-pointer items-center gap-2 rounded px-2 py-1 text-sm', i === selected && 'bg-pill')}
              >
                <FileIcon path={path} />
                <span className="text-fg">{path.slice(at + 1)}</span>
                <span className="truncate text-xs text-fg-tertiary">{at > 0 ? path.slice(0, at) : ''}</span>
              </li>
            );
          })}
        </ul>
      )}
      <div className="mt-2 flex gap-4 text-xs text-fg-tertiary">
        <span>{t('codeWorkspace.quickOpen.navigate', '↑↓ navigate')}</span>
        <span>{t('codeWorkspace.quickOpen.open', '⏎ open')}</span>
        <span>{t('codeWorkspace.quickOpen.close', 'esc close')}</span>
      </div>
    </Modal>
  );
}
