// The attachment pickers of a prompt box: the file button for assets and the style and
// character reference areas.
import { useRef } from 'react';
import { useTranslation } from 'react-i18next';
import { ReferenceArea } from './ReferenceArea';
import type { Attachments } from './useAttachments';
import { PlusIcon } from '../../components/kit/icons';

const REFERENCE_KINDS = [
  { kind: 'style', label: 'prompt.styleReference', hint: 'prompt.styleHint' },
  { kind: 'omni', label: 'prompt.characterReference', hint: 'prompt.characterHint' },
] as const;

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
        <PlusIcon />
      </button>
      <input
        ref={files}
        type="file"
        multiple
        hidden
        data-testid="asset-input"
        onChange={(e) => (att.addAssets([...(e.target.files ?? [])]), (e.target.value = ''))}
      />
      {REFERENCE_KINDS.map(({ kind, label, hint }) => (
        <ReferenceArea key={kind} kind={kind} label={t(label)} hint={t(hint)} dropHint={t('prompt.dropHint')} onFile={att.addReference} />
      ))}
    </>
  );
}
