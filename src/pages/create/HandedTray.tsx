// The references and assets another page already uploaded for this prompt, shown above
// the text with a remove button each, so what goes with the send is in sight.
import { useTranslation } from 'react-i18next';
import { usableImageAddress } from './conceptImage';
import { useWorkshopTexts } from './createTexts';
import { hasHanded, type HandedAttachments } from './exploreHandoff';

interface Props {
  handed: HandedAttachments;
  onChange(next: HandedAttachments): void;
}

const CHIP = 'flex items-center gap-2 rounded-lg border border-border px-2 py-1 text-xs';

export function HandedTray({ handed, onChange }: Props) {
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
        <div key={src} className={CHIP} data-testid="handed-style">
          {picture(src, styleLabel)}
          <span>{styleLabel}</span>
          <button
            type="button"
            aria-label={remove}
            onClick={() => onChange({ ...handed, styleRefs: handed.styleRefs.filter((x) => x !== src) })}
          >
            ×
          </button>
        </div>
      ))}
      {handed.omniRef ? (
        <div className={CHIP} data-testid="handed-omni">
          {picture(handed.omniRef, omniLabel)}
          <span>{omniLabel}</span>
          <button type="button" aria-label={remove} onClick={() => onChange({ ...handed, omniRef: null })}>
            ×
          </button>
        </div>
      ) : null}
      {handed.assetIds.map((id) => (
        <div key={id} className={CHIP} data-testid="handed-asset">
          <span>{t('composer.handedFile')}</span>
          <button
            type="button"
            aria-label={remove}
            onClick={() => onChange({ ...handed, assetIds: handed.assetIds.filter((x) => x !== id) })}
          >
            ×
          </button>
        </div>
      ))}
    </div>
  );
}
