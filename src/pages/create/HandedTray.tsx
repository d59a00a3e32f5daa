// The references and assets another page already uploaded for this prompt, shown above
// the text with a remove button each, so what goes with the send is in sight.
import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { usableImageAddress } from './conceptImage';
import { useWorkshopTexts } from './createTexts';
import { hasHanded, type HandedAttachments } from './exploreHandoff';

interface Props {
  handed: HandedAttachments;
  onChange(next: HandedAttachments): void;
  /** The box has a character reference of its own, which a send takes instead. */
  ownCharacter?: boolean;
}

function Chip({ testId, remove, onRemove, children }: { testId: string; remove: string; onRemove(): void; children: ReactNode }) {
  return (
    <div className="flex items-center gap-2 rounded-lg border border-border px-2 py-1 text-xs" data-testid={testId}>
      {children}
      <button type="button" aria-label={remove} onClick={onRemove}>
        ×
      </button>
    </div>
  );
}

export function HandedTray({ handed, onChange, ownCharacter = false }: Props) {
  const t = useWorkshopTexts();
  const { t: studioT } = useTranslation('studio', { useSuspense: false });
  if (!hasHanded(handed)) return null;
  const remove = studioT('prompt.remove');
  const picture = (src: string, label: string) => {
    const url = usableImageAddress(src, location.origin);
    return url ? <img src={url.href} alt={label} className="h-8 w-8 rounded object-cover" /> : null;
  };
  const styleLabel = studioT('prompt.styleReference');
  const omniLabel = studioT('prompt.characterReference');
  return (
    <div className="flex flex-wrap gap-2" data-testid="handed-attachments">
      {handed.styleRefs.map((src) => (
        <Chip
          key={src}
          testId="handed-style"
          remove={remove}
          onRemove={() => onChange({ ...handed, styleRefs: handed.styleRefs.filter((x) => x !== src) })}
        >
          {picture(src, styleLabel)}
          <span>{styleLabel}</span>
        </Chip>
      ))}
      {handed.omniRef && !ownCharacter ? (
        <Chip testId="handed-omni" remove={remove} onRemove={() => onChange({ ...handed, omniRef: null })}>
          {picture(handed.omniRef, omniLabel)}
          <span>{omniLabel}</span>
        </Chip>
      ) : null}
      {handed.assetIds.map((id) => (
        <Chip
          key={id}
          testId="handed-asset"
          remove={remove}
          onRemove={() => onChange({ ...handed, assetIds: handed.assetIds.filter((x) => x !== id) })}
        >
          <span>{t('composer.handedFile')}</span>
        </Chip>
      ))}
    </div>
  );
}
