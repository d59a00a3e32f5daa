// The assets step's upload box: files by picker or drop, each with its upload and scan
// state, and a way to remove each.
import { useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { AssetUploadError, uploadErrorText } from '../../../lib/uploads/assetUpload';
import { MAX_ASSET_FILES, type AssetFile } from './firstAssets';
import type { FirstGameTextKey } from './firstGameTexts';

type Texts = (key: FirstGameTextKey, vars?: Record<string, string | number>) => string;

export interface AssetsStepProps {
  files: AssetFile[];
  add(picked: File[]): void;
  remove(key: string): void;
  t: Texts;
}

function stateText(file: AssetFile, t: Texts, studioT: (key: string, vars?: Record<string, unknown>) => string): string {
  switch (file.state) {
    case 'uploading':
      return `${file.percent}%`;
    case 'scanning':
      return t('firstGame.assets.scanning');
    case 'clean':
      return t('firstGame.assets.clean');
    case 'malicious':
      return t('firstGame.assets.malicious');
    default:
      return file.error instanceof AssetUploadError && file.error.code === 'file_too_large'
        ? uploadErrorText(file.error, studioT)
        : t('firstGame.assets.failed');
  }
}

export function AssetsStep({ files, add, remove, t }: AssetsStepProps) {
  const { t: studioT } = useTranslation('studio', { useSuspense: false });
  const input = useRef<HTMLInputElement | null>(null);
  const [over, setOver] = useState(false);
  const room = files.length < MAX_ASSET_FILES;
  return (
    <div
      data-testid="first-game-assets"
      className={`flex flex-col gap-2 rounded-xl border border-dashed p-4 ${over ? 'border-neutral-900 dark:border-white' : 'border-neutral-300 dark:border-neutral-700'}`}
      onDragOver={(e) => {
        e.preventDefault();
        setOver(true);
      }}
      onDragLeave={() => setOver(false)}
      onDrop={(e) => {
        e.preventDefault();
        setOver(false);
        add(Array.from(e.dataTransfer.files));
      }}
    >
      <input
        ref={input}
        type="file"
        multiple
        hidden
        data-testid="first-game-asset-input"
        onChange={(e) => (add(Array.from(e.target.files ?? [])), (e.target.value = ''))}
      />
      {files.length > 0 ? (
        <ul className="flex flex-col gap-1 text-sm">
          {files.map((f) => (
            <li key={f.key} data-state={f.state} className="flex items-center justify-between gap-2">
              <span className="min-w-0 truncate">{f.name}</span>
              <span className={f.state === 'malicious' || f.state === 'error' ? 'text-red-600' : 'text-neutral-500'}>
                {stateText(f, t, studioT)}
              </span>
              <button
                type="button"
                className="underline"
                aria-label={t('firstGame.assets.remove', { name: f.name })}
                onClick={() => remove(f.key)}
              >
                ×
              </button>
            </li>
          ))}
        </ul>
      ) : null}
      {room ? (
        <button type="button" className="self-start underline" onClick={() => input.current?.click()}>
          {files.length > 0 ? t('firstGame.assets.addMore') : t('firstGame.assets.choose')}
        </button>
      ) : null}
    </div>
  );
}
