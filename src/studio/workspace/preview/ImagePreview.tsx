// The image viewer: the picture fitted into the pane, zoomed by wheel or buttons.
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { clampZoom, type PreviewAsset } from './kinds';

const STEP = 0.25;

export default function ImagePreview({ asset }: { asset: PreviewAsset }) {
  const { t } = useTranslation('studio');
  const [zoom, setZoom] = useState(1);
  const [failed, setFailed] = useState(false);
  const button = 'h-7 min-w-7 rounded-md bg-pill px-2 text-xs text-fg hover:opacity-90';

  return (
    <div className="relative flex h-full w-full flex-col" data-testid="image-preview">
      <div className="absolute left-3 top-3 z-10 flex items-center gap-2 rounded-full bg-scrim-60 px-3 py-1 text-xs text-on-scrim">
        <span className="uppercase tracking-wide opacity-70">{t('assetViewer.image', 'image')}</span>
        <span>{asset.name}</span>
      </div>
      <div className="absolute right-3 top-3 z-10 flex items-center gap-1">
        <button
          type="button"
          className={button}
          aria-label={t('assetViewer.zoomOut', 'Zoom out')}
          onClick={() => setZoom((z) => clampZoom(z - STEP))}
        >
          −
        </button>
        <button type="button" className={button} onClick={() => setZoom(1)} data-testid="zoom-level">
          {Math.round(zoom * 100)}%
        </button>
        <button
          type="button"
          className={button}
          aria-label={t('assetViewer.zoomIn', 'Zoom in')}
          onClick={() => setZoom((z) => clampZoom(z + STEP))}
        >
          +
        </button>
      </div>
      <div
        className="flex flex-1 items-center justify-center overflow-hidden p-6"
        onWheel={(e) => setZoom((z) => clampZoom(z - e.deltaY * 0.001))}
      >
        {failed ? (
          <div className="text-center text-sm" role="alert">
            <div className="font-medium text-failed">{t('assetViewer.imageFailed', 'Failed to load image')}</div>
            <div className="break-all text-fg-tertiary">{asset.url}</div>
          </div>
        ) : (
          <img
            src={asset.url}
            alt={asset.name}
            draggable={false}
            onError={() => setFailed(true)}
            className="max-h-full max-w-full object-contain transition-transform"
            style={{ transform: `scale(${zoom})` }}
          />
        )}
      </div>
    </div>
  );
}
