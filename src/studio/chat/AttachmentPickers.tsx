// The attachment pickers of a prompt box: the file button for assets and the style and
// character reference areas.
import { useRef } from 'react';
import { useTranslation } from 'react-i18next';
import { ReferenceArea } from './ReferenceArea';
import type { Attachments } from './useAttachments';

export function AttachmentPickers({ att }: { att: Pick<Attachments, 'addAssets' | 'addReference'> }) {
  const { t } = useTranslation('studio', { useSuspense: false });
  const files = useRef<HTMLInputElement>(null);
  return (
    <>
      <button
        type="button"
        onClick={() => files.current?.click()}
        aria-label={t('prompt.attachFile')}
        title={t('prompt.attachFile')}
        className="rounded-full px-2 py-1 text-sm hover:bg-pill"
      >
        ＋
      </button>
      <input
        ref={files}
        type="file"
        multiple
        hidden
        data-testid="asset-input"
        onChange={(e) => (att.addAssets([...(e.target.files ?? [])]), (e.target.value = ''))}
      />
      <ReferenceArea
        kind="style"
        label={t('prompt.styleReference')}
        hint={t('prompt.styleHint')}
        dropHint={t('prompt.dropHint')}
        onFile={att.addReference}
      />
      <ReferenceArea
        kind="omni"
        label={t('prompt.characterReference')}
        hint={t('prompt.characterHint')}
        dropHint={t('prompt.dropHint')}
        onFile={att.addReference}
      />
    </>
  );
}
