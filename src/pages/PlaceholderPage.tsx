// Stands in for a page that is not built yet, so its address still resolves.
import { PageMain, PageTitle } from '../components/pageFrame';

export default function PlaceholderPage({ name }: { name: string }) {
  return (
    <PageMain className="p-6" data-page={name}>
      <PageTitle title={`${name} | Korvel`} />
      <h1 className="text-xl font-semibold">{name}</h1>
    </PageMain>
  );
}
