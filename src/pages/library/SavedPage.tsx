// /saved: recently played games, favourites and followed creators.
import { PageTitle } from '../../components/pageFrame';
import { SavedView } from '../../library/SavedView';
import { useSavedTexts } from '../../library/texts';

export default function SavedPage() {
  const t = useSavedTexts();
  return (
    <main data-page="SavedPage">
      <PageTitle title={`${t('saved.title')} | Korvel`} />
      <SavedView />
    </main>
  );
}
