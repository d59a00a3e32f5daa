// /library: the user's games and plans.
import { PageTitle } from '../../components/pageFrame';
import { LibraryView } from '../../library/LibraryView';
import { useSavedTexts } from '../../library/texts';

export default function LibraryPage() {
  const t = useSavedTexts();
  return (
    <main data-page="LibraryPage">
      <PageTitle title={`${t('library.title')} | Korvel`} />
      <LibraryView />
    </main>
  );
}
