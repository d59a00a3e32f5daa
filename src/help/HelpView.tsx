// /help: one long guide with a table of contents that follows the reader, links to the
// full guides on the documentation site and a closing call to action.
import { useEffect, useState } from 'react';
import { useAuth } from '../auth/AuthProvider';
import { AuthPromptModal } from '../auth/AuthPromptModal';
import { ArrowRightIcon, BookmarkIcon, Button, Link } from '../components/kit';
import { PageTitle } from '../components/pageFrame';
import { activeSection, guideUrl, HELP_LINKS, SECTIONS, type SectionId } from './sections';
import { useHelpTexts, type HelpTextKey } from './texts';

const OUT = { target: '_blank', rel: 'noopener noreferrer' } as const;

function useHelpHead(title: string, description: string, ldName: string, ldDescription: string) {
  useEffect(() => {
    const url = `${window.location.origin}/help`;
    const added: HTMLElement[] = [];
    const meta = (attr: 'name' | 'property', key: string, content: string) => {
      const m = document.createElement('meta');
      m.setAttribute(attr, key);
      m.content = content;
      added.push(document.head.appendChild(m));
    };
    meta('name', 'description', description);
    meta('property', 'og:title', title);
    meta('property', 'og:description', description);
    meta('property', 'og:type', 'website');
    meta('property', 'og:url', url);
    meta('name', 'twitter:card', 'summary_large_image');
    meta('name', 'twitter:title', title);
    meta('name', 'twitter:description', description);
    const ld = document.createElement('script');
    ld.type = 'application/ld+json';
    ld.dataset.helpJsonld = '';
    ld.textContent = JSON.stringify({
      '@context': 'https://schema.org',
      '@type': 'WebPage',
      name: ldName,
      url,
      description: ldDescription,
    }).replace(/</g, '\\u003c');
    added.push(document.head.appendChild(ld));
    return () => added.forEach((el) => el.remove());
  }, [title, description, ldName, ldDescription]);
}

/** Follows the headings in the upper band of the viewport. */
function useActiveSection(): SectionId {
  const [active, setActive] = useState<string>(SECTIONS[0].id);
  useEffect(() => {
    if (typeof IntersectionObserver === 'undefined') return;
    const seen = new Map<string, { isIntersecting: boolean; top: number }>();
    const observer = new IntersectionObserver(
      (entries) => {
        for (const e of entries) seen.set(e.target.id, { isIntersecting: e.isIntersecting, top: e.boundingClientRect.top });
        setActive((current) =>
          activeSection(
            [...seen].map(([id, v]) => ({ id, ...v })),
            current,
          ),
        );
      },
      { rootMargin: '-10% 0px -80% 0px', threshold: 0 },
    );
    for (const s of SECTIONS) {
      const el = document.getElementById(s.id);
      if (el) observer.observe(el);
    }
    return () => observer.disconnect();
  }, []);
  return active as SectionId;
}

function Contents({ active }: { active: SectionId }) {
  const t = useHelpTexts();
  return (
    // Sticky 48 px from the top, within the column: it follows the column's left edge and width by itself.
    <nav aria-label={t('help.onThisPage')} className="sticky top-12 hidden w-52 shrink-0 self-start lg:block" data-help-toc>
      <p className="mb-2 text-sm font-semibold">{t('help.onThisPage')}</p>
      <ul className="flex flex-col gap-1">
        {SECTIONS.map((s) => (
          <li key={s.id}>
            <button
              type="button"
              aria-current={active === s.id ? 'true' : undefined}
              className={`text-left text-sm ${active === s.id ? 'font-semibold text-fg' : 'text-fg-secondary'}`}
              onClick={() => document.getElementById(s.id)?.scrollIntoView({ behavior: 'smooth', block: 'start' })}
            >
              {t(`help.toc.${s.id}` as HelpTextKey)}
            </button>
          </li>
        ))}
      </ul>
      <div className="mt-4 flex flex-col gap-1 border-t border-line pt-3 text-sm">
        <a href={HELP_LINKS.docsBase} {...OUT}>
          {t('help.documentation')}
        </a>
        <Link to="/create">{t('help.gettingStarted')}</Link>
        <a href={HELP_LINKS.faq} {...OUT}>
          {t('help.faq')}
        </a>
      </div>
    </nav>
  );
}

function PublicBar() {
  const t = useHelpTexts();
  const [mode, setMode] = useState<'signin' | 'signup' | null>(null);
  return (
    <header className="flex items-center justify-between border-b border-line px-4 py-3" data-public-bar>
      <Link to="/" className="font-semibold">
        Korvel
      </Link>
      <div className="flex gap-2">
        <Button variant="ghost" size="sm" onClick={() => setMode('signin')}>
          {t('help.logIn')}
        </Button>
        <Button variant="primary" size="sm" onClick={() => setMode('signup')}>
          {t('help.signUp')}
        </Button>
      </div>
      {mode && <AuthPromptModal key={mode} open onClose={() => setMode(null)} initialMode={mode} />}
    </header>
  );
}

export function HelpView() {
  const t = useHelpTexts();
  const { user } = useAuth();
  const active = useActiveSection();
  useHelpHead(t('help.metaTitle'), t('help.metaDescription'), t('help.ldName'), t('help.ldDescription'));
  return (
    <div data-help-page>
      <PageTitle title={t('help.metaTitle')} />
      {!user && <PublicBar />}
      <div className={`mx-auto flex max-w-6xl flex-col gap-6 px-4 md:px-6 ${user ? 'pt-4' : 'pt-10'} pb-16`}>
        <header>
          <h1 className="text-h1-sm font-semibold">{t('help.title')}</h1>
          <p className="text-fg-secondary">{t('help.subtitle')}</p>
        </header>
        <a href={HELP_LINKS.docsBase} {...OUT} className="flex items-center gap-3 rounded-card border border-line p-4" data-docs-banner>
          <BookmarkIcon aria-hidden />
          <span className="flex-1">
            <span className="block font-semibold">{t('help.docsTitle')}</span>
            <span className="text-sm text-fg-secondary">{t('help.docsSubtitle')}</span>
          </span>
          <ArrowRightIcon aria-hidden />
        </a>
        <div className="flex gap-10">
          <Contents active={active} />
          <div className="flex min-w-0 flex-1 flex-col gap-10">
            {SECTIONS.map((s) => (
              <section key={s.id} aria-labelledby={s.id}>
                <h2 id={s.id} className="scroll-mt-8 text-xl font-semibold">
                  {t(`help.heading.${s.id}` as HelpTextKey)}
                </h2>
                <p className="mt-2">{t(`help.body.${s.id}` as HelpTextKey)}</p>
                <div className="mt-3 rounded-card border border-line p-3">
                  <p className="text-sm font-semibold">{t('help.fullGuides')}</p>
                  <ul className="mt-1 flex flex-wrap gap-x-4 gap-y-1 text-sm">
                    {s.guides.map((g) => (
                      <li key={g.path + g.label}>
                        <a href={guideUrl(g.path)} {...OUT} className="text-accent">
                          {t(`help.guide.${g.label}` as HelpTextKey)}
                        </a>
                      </li>
                    ))}
                  </ul>
                </div>
              </section>
            ))}
            <section className="rounded-card border border-line p-6 text-center" data-help-closing>
              <h2 className="text-xl font-semibold">{t('help.questions')}</h2>
              <p className="mt-1 text-fg-secondary">{t('help.questionsBody')}</p>
              <div className="mt-3 flex flex-wrap justify-center gap-2">
                <Button variant="primary" href={HELP_LINKS.docsBase}>
                  {t('help.readDocs')}
                </Button>
                <Button variant="secondary" href={HELP_LINKS.faq}>
                  {t('help.viewFaq')}
                </Button>
                <Button variant="secondary" href={HELP_LINKS.community}>
                  {t('help.joinCommunity')}
                </Button>
              </div>
            </section>
          </div>
        </div>
      </div>
    </div>
  );
}
