import { useAuthTexts } from '../auth/texts';
import { AuthPageFrame, LocalLink } from '../components/pageFrame';

export default function CheckEmailPage() {
  const t = useAuthTexts();
  return (
    <AuthPageFrame title={t('title.checkEmail')}>
      <h1 data-page="CheckEmailPage" className="mb-2 text-2xl font-semibold">
        {t('checkEmail.title')}
      </h1>
      <p className="mb-4">{t('checkEmail.text')}</p>
      <p className="text-sm text-fg-secondary">
        {t('checkEmail.notReceived')}{' '}
        <LocalLink to="/register" className="underline">
          {t('checkEmail.tryAgain')}
        </LocalLink>
      </p>
    </AuthPageFrame>
  );
}
