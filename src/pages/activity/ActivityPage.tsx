// /activity: the signed-in user's inbox.
import { PageTitle } from '../../components/pageFrame';
import { ActivityView } from '../../activity/ActivityView';
import { useActivityTexts } from '../../activity/texts';

export default function ActivityPage() {
  const t = useActivityTexts();
  return (
    <main data-page="ActivityPage">
      <PageTitle title={`${t('page.title')} | Korvel`} />
      <ActivityView />
    </main>
  );
}
