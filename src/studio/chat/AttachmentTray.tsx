// The attachments waiting above the text: references, screenshots and assets, each with
// its state, a retry when it failed and a remove button.
import { useTranslation } from 'react-i18next';
import type { Attachments } from './useAttachments';

export function AttachmentTray({ att }: { att: Attachments }) {
  const { t } = useTranslation('studio');
  if (!att.references.length && !att.screenshots.length && !att.assets.length && !att.games.length) return null;
  const chip = 'relative flex items-center gap-2 rounded-lg border border-border px-2 py-1 text-xs';
  return (
    <div className="mb-2 flex flex-wrap gap-2" data-testid="attachments">
      {att.references.map((r) => (
        <div key={r.id} className={chip} data-testid="reference-chip" data-status={r.status}>
          <img
            src={r.preview}
            alt={t(r.kind === 'omni' ? 'prompt.characterReference' : 'prompt.styleReference')}
            className="h-8 w-8 rounded object-cover"
          />
          <span>
            {r.status === 'failed'
              ? r.error
              : r.status === 'done'
                ? t(r.kind === 'omni' ? 'prompt.characterReference' : 'prompt.styleReference')
                : t('prompt.uploading')}
          </span>
          {r.status === 'failed' && (
            <button type="button" onClick={() => att.retry(r.id)}>
              {t('prompt.retry')}
            </button>
          )}
          <button type="button" aria-label={t('prompt.remove')} onClick={() => att.removeReference(r.id)}>
            ×
          </button>
        </div>
      ))}
      {att.screenshots.map((s, i) => (
        <div key={s.preview} className={chip} data-testid="screenshot-chip" data-status={s.status}>
          <img src={s.preview} alt={t('prompt.screenshotN', { n: i + 1 })} className="h-8 w-12 rounded object-cover" />
          {s.status === 'failed' && (
            <button type="button" onClick={() => att.retry(s.preview)}>
              {t('prompt.uploadFailedRetry')}
            </button>
          )}
          <button type="button" aria-label={t('prompt.remove')} onClick={() => att.removeScreenshot(s.preview)}>
            ×
          </button>
        </div>
      ))}
      {att.games.map((g) => (
        <div key={`game-${g.id}`} className={chip} data-testid="game-chip">
          {g.thumbnail ? <img src={g.thumbnail} alt="" className="h-8 w-8 rounded object-cover" /> : null}
          <span className="max-w-[10rem] truncate">{g.name}</span>
          <button type="button" aria-label={t('refGames.remove', { name: g.name })} onClick={() => att.removeGame(g.id)}>
            ×
          </button>
        </div>
      ))}
      {att.assets.map((a) => (
        <div key={a.tempId} className={chip} data-testid="asset-chip" data-status={a.status}>
          <span className="max-w-[10rem] truncate">{a.file.name}</span>
          <span className={a.status === 'error' ? 'text-failed' : 'text-muted-foreground'}>
            {a.status === 'uploading'
              ? `${a.progress}%`
              : a.status === 'scanning'
                ? t('prompt.scanning')
                : a.status === 'clean'
                  ? t('prompt.ready')
                  : a.errorMessage}
          </span>
          {a.status === 'error' && a.canRetry && (
            <button type="button" onClick={() => att.retry(a.tempId)}>
              {t('prompt.retry')}
            </button>
          )}
          <button type="button" aria-label={t('prompt.remove')} onClick={() => att.removeAsset(a.tempId)}>
            ×
          </button>
        </div>
      ))}
    </div>
  );
}
