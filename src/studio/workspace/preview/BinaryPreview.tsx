// A binary file opened in the code editor: a notice, or its viewer fed from a blob
// address of the file's own bytes (pictures never render inline or in a frame).
import { lazy, Suspense, useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { FileBuffer } from '../../../lib/sync/types';
import { megabytes } from '../format';
import { Loading } from '../Loading';
import { base64Blob, contentTypeOf, extensionWord, previewKind, type PreviewAsset } from './kinds';

const ImagePreview = lazy(() => import('./ImagePreview'));
const AudioPreview = lazy(() => import('./AudioPreview'));
const ModelOrbitViewer = lazy(() => import('./ModelOrbitViewer'));

function Notice({ title, body, tone }: { title: string; body: string; tone?: 'error' }) {
  return (
    <div
      className="flex h-full flex-col items-center justify-center gap-2 p-8 text-center"
      role={tone ? 'alert' : 'status'}
      data-testid="binary-notice"
    >
      <div className={tone ? 'font-medium text-failed' : 'font-medium text-fg'}>{title}</div>
      <p className="max-w-[520px] text-sm text-fg-secondary">{body}</p>
    </div>
  );
}

export default function BinaryPreview({ buffer }: { buffer: FileBuffer }) {
  const { t } = useTranslation('studio');
  const name = buffer.path.slice(buffer.path.lastIndexOf('/') + 1);
  const kind = previewKind(buffer.path);
  const [url, setUrl] = useState<string | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const usable = kind !== 'unknown' && buffer.content !== '';

  useEffect(() => {
    setUrl(null);
    setFailure(null);
    if (!usable) return;
    let address: string | null = null;
    try {
      address = URL.createObjectURL(base64Blob(buffer.content, contentTypeOf(buffer.path)));
      setUrl(address);
    } catch (error) {
      setFailure(error instanceof Error ? error.message : String(error));
    }
    return () => {
      if (address) URL.revokeObjectURL(address);
    };
  }, [usable, buffer.content, buffer.path]);

  if (kind === 'unknown') {
    return (
      <Notice
        title={t('preview.binaryTitle', 'Binary file')}
        body={t(
          'preview.binaryBody',
          "{{name}} is a {{ext}} file ({{size}} MB). The code editor doesn't have a preview for this type yet — open it from the local mirror folder if you need to inspect the contents.",
          {
            name,
            ext: extensionWord(buffer.path) || t('preview.binaryWord', 'binary'),
            size: megabytes(buffer.size, 2),
          },
        )}
      />
    );
  }
  if (buffer.content === '') {
    return (
      <Notice
        title={t('preview.tooLargeTitle', 'File too large to preview')}
        body={t(
          'preview.tooLargeBody',
          '{{name}} is {{size}} MB — larger than the preview transfer cap. The file is still mirrored to your local folder, so opening it from your file manager works as expected.',
          {
            name,
            size: megabytes(buffer.size, 2),
          },
        )}
      />
    );
  }
  if (failure) {
    return (
      <Notice
        tone="error"
        title={t('preview.decodeFailed', "Couldn't decode preview")}
        body={t('preview.readFailed', 'Failed to read {{name}}: {{error}}', { name, error: failure })}
      />
    );
  }
  if (!url) return <Loading text={t('filePreview.loading', 'Loading preview…')} />;
  const asset: PreviewAsset = {
    id: buffer.path,
    type: kind === 'model' ? 'prop' : kind,
    name,
    url,
    has_animations: kind === 'model',
    status: 'ready',
  };
  return (
    <Suspense fallback={<Loading text={t('codeEditor.loadingViewer', 'Loading viewer…')} />}>
      {kind === 'image' && <ImagePreview asset={asset} />}
      {kind === 'audio' && <AudioPreview asset={asset} />}
      {kind === 'model' && <ModelOrbitViewer asset={asset} autoRotate />}
    </Suspense>
  );
}
