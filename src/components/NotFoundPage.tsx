import { useFrameTexts } from '../lib/i18n/commonTexts';
import { LocalLink, PageMain, PageTitle } from './pageFrame';

export default function NotFoundPage() {
  const t = useFrameTexts();
  return (
    <PageMain className="flex min-h-screen flex-col items-center justify-center gap-3 p-6 text-center">
      <PageTitle title={t('notFound.title')} robots="noindex, follow" />
      <p className="text-6xl font-bold">{t('notFound.code')}</p>
      <h1 className="text-2xl font-semibold">{t('notFound.heading')}</h1>
      <p className="text-fg-secondary">{t('notFound.text')}</p>
      <LocalLink to="/" className="underline">
        {t('notFound.goHome')}
      </LocalLink>
    </PageMain>
  );
}
