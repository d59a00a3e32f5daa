import { installHeadReconciliation, type HeadReconciler } from './headReconcile';

const ORIGIN = 'https://k.test';

function head(html: string) {
  document.head.innerHTML = html;
}
const hrefs = () =>
  Array.from(document.head.querySelectorAll('link[rel="alternate"]')).map((l) => `${l.getAttribute('hreflang')} ${l.getAttribute('href')}`);

describe('head reconciliation', () => {
  let path = '/saved';
  let reconciler: HeadReconciler | null = null;
  const install = () => {
    reconciler = installHeadReconciliation(document, () => path);
    return reconciler;
  };
  afterEach(() => {
    reconciler?.disconnect();
    document.head.innerHTML = '';
    path = '/saved';
  });

  test('static tags go once the head manager writes the same kind', () => {
    head(`<link rel="canonical" href="${ORIGIN}/saved"><meta name="description" content="static"><meta property="og:title" content="T">`);
    const r = install();
    const managed = document.createElement('meta');
    managed.setAttribute('name', 'description');
    managed.setAttribute('content', 'managed');
    document.head.append(managed);
    r.reconcile();
    const descriptions = Array.from(document.head.querySelectorAll('meta[name="description"]'));
    expect(descriptions.map((m) => m.getAttribute('content'))).toEqual(['managed']);
    expect(document.head.querySelector('meta[property="og:title"]')).not.toBeNull();
  });

  test('every static tag goes when the path changes', () => {
    head(`<link rel="canonical" href="${ORIGIN}/saved"><meta property="og:title" content="T">`);
    const r = install();
    path = '/library';
    r.reconcile();
    expect(document.head.children).toHaveLength(0);
  });

  test('og:url follows the canonical unless it is a share address', () => {
    head(`<link rel="canonical" href="${ORIGIN}/saved"><meta property="og:url" content="${ORIGIN}/saved">`);
    const r = install();
    document.head.querySelector('link[rel="canonical"]')!.setAttribute('href', `${ORIGIN}/ru/saved`);
    r.reconcile();
    expect(document.head.querySelector('meta[property="og:url"]')!.getAttribute('content')).toBe(`${ORIGIN}/ru/saved`);

    document.head.querySelector('meta[property="og:url"]')!.setAttribute('data-share-url', '');
    document.head.querySelector('link[rel="canonical"]')!.setAttribute('href', `${ORIGIN}/ja/saved`);
    r.reconcile();
    expect(document.head.querySelector('meta[property="og:url"]')!.getAttribute('content')).toBe(`${ORIGIN}/ru/saved`);
  });

  test('an og:url that differed from the start is left alone', () => {
    head(`<link rel="canonical" href="${ORIGIN}/saved"><meta property="og:url" content="https://share.test/x">`);
    const r = install();
    document.head.querySelector('link[rel="canonical"]')!.setAttribute('href', `${ORIGIN}/ko/saved`);
    r.reconcile();
    expect(document.head.querySelector('meta[property="og:url"]')!.getAttribute('content')).toBe('https://share.test/x');
  });

  test('alternates are deduplicated, limited to available languages and rewritten to the canonical path', () => {
    path = '/play/chromebook-games';
    head(
      [
        `<link rel="canonical" href="${ORIGIN}/ja/play/chromebook-games">`,
        `<link rel="alternate" hreflang="en" href="${ORIGIN}/old">`,
        `<link rel="alternate" hreflang="en" href="${ORIGIN}/dupe">`,
        `<link rel="alternate" hreflang="ru" href="${ORIGIN}/ru/play/chromebook-games">`,
        `<link rel="alternate" hreflang="ja" href="${ORIGIN}/ja/x">`,
        `<link rel="alternate" hreflang="x-default" href="${ORIGIN}/y">`,
      ].join(''),
    );
    install().reconcile();
    expect(hrefs()).toEqual([
      `en ${ORIGIN}/play/chromebook-games`,
      `ja ${ORIGIN}/ja/play/chromebook-games`,
      `x-default ${ORIGIN}/play/chromebook-games`,
    ]);
  });

  test('a page in one language keeps no alternates', () => {
    path = '/game/moon-miner';
    head(
      `<link rel="canonical" href="${ORIGIN}/game/moon-miner"><link rel="alternate" hreflang="en" href="${ORIGIN}/game/moon-miner"><link rel="alternate" hreflang="ru" href="${ORIGIN}/ru/game/moon-miner"><link rel="alternate" hreflang="x-default" href="${ORIGIN}/game/moon-miner">`,
    );
    install().reconcile();
    expect(hrefs()).toEqual([]);
  });

  test('runs by itself when the head changes', async () => {
    head(`<link rel="canonical" href="${ORIGIN}/saved"><meta property="og:url" content="${ORIGIN}/saved">`);
    install();
    document.head.querySelector('link[rel="canonical"]')!.setAttribute('href', `${ORIGIN}/zh/saved`);
    await new Promise((r) => setTimeout(r, 0));
    expect(document.head.querySelector('meta[property="og:url"]')!.getAttribute('content')).toBe(`${ORIGIN}/zh/saved`);
  });
});
