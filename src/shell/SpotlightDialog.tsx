// The spotlight's dialog: a search field and the results, or its empty and error states.
import { useEffect, useState } from 'react';
import { Modal } from '../components/kit/overlay/Modal';
import { AnyLink, SearchIcon } from '../components/kit';
import { useNavTexts } from './shellTexts';

export interface SpotlightResult {
  id: string;
  label: string;
  to: string;
}

export type SpotlightSource = (query: string, signal: AbortSignal) => Promise<SpotlightResult[]>;

let source: SpotlightSource | null = null;

/** The storefront's search plugs in here. */
export function setSpotlightSource(next: SpotlightSource | null): void {
  source = next;
}

type State = { kind: 'idle' } | { kind: 'loading' } | { kind: 'done'; results: SpotlightResult[] } | { kind: 'error' };

export default function SpotlightDialog({ open, onClose }: { open: boolean; onClose: () => void }) {
  const t = useNavTexts();
  const [query, setQuery] = useState('');
  const [state, setState] = useState<State>({ kind: 'idle' });
  const [attempt, setAttempt] = useState(0);
  const q = query.trim();

  useEffect(() => {
    if (!open) setQuery('');
  }, [open]);

  useEffect(() => {
    if (!q) {
      setState({ kind: 'idle' });
      return;
    }
    if (!source) {
      setState({ kind: 'done', results: [] });
      return;
    }
    const controller = new AbortController();
    setState({ kind: 'loading' });
    const timer = setTimeout(() => {
      source!(q, controller.signal).then(
        (results) => setState({ kind: 'done', results }),
        () => {
          if (!controller.signal.aborted) setState({ kind: 'error' });
        },
      );
    }, 200);
    return () => {
      clearTimeout(timer);
      controller.abort();
    };
  }, [q, attempt]);

  return (
    <Modal open={open} onClose={onClose} ariaLabel={t('spotlight.label')} anchor="top" size="md" variant="bare" phone="full" zIndex={1250}>
      <div data-search-spotlight="" className="flex flex-col">
        <label className="flex items-center gap-3 border-b border-border px-4 py-3 pr-14">
          <SearchIcon width={18} height={18} className="text-fg-secondary" />
          <input
            data-autofocus
            type="search"
            aria-label={t('spotlight.label')}
            placeholder={t('spotlight.placeholder')}
            value={query}
            onChange={(e) => setQuery(e.target.value)}
            className="h-8 flex-1 bg-transparent text-base outline-none"
          />
        </label>
        <div className="min-h-[120px] p-4 text-sm">
          {state.kind === 'idle' ? <p className="text-fg-secondary">{t('spotlight.empty')}</p> : null}
          {state.kind === 'loading' ? <p aria-busy="true" className="h-4 w-40 animate-pulse rounded bg-pill" /> : null}
          {state.kind === 'error' ? (
            <div role="alert" className="flex items-center gap-3">
              <p className="flex-1">{t('spotlight.error')}</p>
              <button type="button" className="underline" onClick={() => setAttempt((n) => n + 1)}>
                {t('spotlight.retry')}
              </button>
            </div>
          ) : null}
          {state.kind === 'done' && state.results.length === 0 ? (
            <p className="text-fg-secondary">{t('spotlight.noResults', { query: q })}</p>
          ) : null}
          {state.kind === 'done' && state.results.length > 0 ? (
            <ul>
              {state.results.map((r) => (
                <li key={r.id}>
                  <AnyLink to={r.to} onClick={onClose} className="block rounded-lg px-3 py-2 hover:bg-pill">
                    {r.label}
                  </AnyLink>
                </li>
              ))}
            </ul>
          ) : null}
        </div>
      </div>
    </Modal>
  );
}
