// The create band an occasion page ends with inside the signed-in shell: the new-game box,
// whose send opens the create home with the prompt and its options.
import { NewGameComposer } from './NewGameComposer';
import { useWorkshopTexts } from './createTexts';

export function CreateBand() {
  const t = useWorkshopTexts();
  return (
    <section
      className="flex flex-col gap-3 rounded-2xl border border-border p-6"
      data-testid="create-band"
      aria-labelledby="create-band-title"
    >
      <h2 id="create-band-title" className="text-xl font-semibold">
        {t('band.title')}
      </h2>
      <p className="text-sm text-fg-secondary">{t('band.subtitle')}</p>
      <NewGameComposer opensCreate menuPlacement="up" />
    </section>
  );
}
