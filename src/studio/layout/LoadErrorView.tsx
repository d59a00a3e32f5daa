// Shown when the game could not be loaded at all: what happened, and two ways on.
import { useState } from 'react';
import { useLocaleNavigate } from '../../lib/i18n/useLocaleNavigate';
import { useStudioText } from './texts';

export function LoadErrorView({ kind, onRetry }: { kind: 'network' | 'server'; onRetry: () => void }) {
  const tx = useStudioText();
  const navigate = useLocaleNavigate();
  const [retrying, setRetrying] = useState(false);
  const home = () => void navigate('/home');
  return (
    <div role="alert" data-testid="studio-load-error" className="mx-auto flex h-dvh max-w-md flex-col justify-center gap-4 p-6">
      <button type="button" className="self-start underline" onClick={home}>
        {tx('layout.loadError.back', 'Back to Home')}
      </button>
      <h1 className="text-2xl font-semibold">{tx('layout.loadError.title', "We couldn't open this game")}</h1>
      <p>
        {kind === 'network'
          ? tx('layout.loadError.network', 'Check your connection and try again. Your game is safe.')
          : tx('layout.loadError.server', 'Something went wrong on our side. Your game is safe. Try again in a moment.')}
      </p>
      <div className="flex gap-2">
        <button
          type="button"
          className="rounded bg-neutral-900 px-3 py-1 text-white disabled:opacity-60"
          disabled={retrying}
          onClick={() => {
            setRetrying(true);
            onRetry();
          }}
        >
          {retrying ? (
            <span aria-hidden className="mr-1 inline-block animate-spin">
              ↻
            </span>
          ) : null}
          {tx('layout.loadError.retry', 'Retry')}
        </button>
        <button type="button" className="rounded border px-3 py-1" onClick={home}>
          {tx('layout.loadError.home', 'Back to Home')}
        </button>
      </div>
    </div>
  );
}
