// Placeholder until the 3D stage lands: names the model.
import type { PreviewAsset } from './kinds';

export default function ModelOrbitViewer({ asset }: { asset: PreviewAsset; autoRotate?: boolean }) {
  return <div className="flex h-full items-center justify-center text-sm text-fg-secondary" data-testid="model-preview">{asset.name}</div>;
}
