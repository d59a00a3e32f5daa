// The viewer of one asset: audio, picture, or a model on the orbit or third-person stage.
// Each viewer loads when first shown.
import { lazy, Suspense } from 'react';
import type { StudioText } from '../layout/texts';
import { viewerFor, type GalleryAsset } from './gallery';

const ImagePreview = lazy(() => import('../workspace/preview/ImagePreview'));
const AudioPreview = lazy(() => import('../workspace/preview/AudioPreview'));
const ModelOrbitViewer = lazy(() => import('../workspace/preview/ModelOrbitViewer'));
const ThirdPersonViewer = lazy(() => import('../workspace/preview/ThirdPersonViewer'));

/** `onError` hears of a model that fails to load. */
export function AssetViewer({
  asset,
  template,
  tx,
  onError,
}: {
  asset: GalleryAsset;
  template: string | null;
  tx: StudioText;
  onError?: () => void;
}) {
  const kind = viewerFor(asset, template);
  const view =
    kind === 'audio' ? (
      <AudioPreview asset={asset} />
    ) : kind === 'image' ? (
      <ImagePreview asset={asset} />
    ) : kind === 'third-person' ? (
      <ThirdPersonViewer asset={asset} />
    ) : (
      <ModelOrbitViewer asset={asset} onError={onError} />
    );
  return <Suspense fallback={<p className="p-4 text-sm">{tx('assets.loadingViewer', 'Loading viewer...')}</p>}>{view}</Suspense>;
}
