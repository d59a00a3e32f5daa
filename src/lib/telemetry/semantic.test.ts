import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { SCROLL_MEASURE_MS, SemanticTracker } from './semantic';

type Sent = { type: string; props: Record<string, unknown> };

let sent: Sent[];
let tracker: SemanticTracker;

const of = (type: string) => sent.filter((e) => e.type === type).map((e) => e.props);
const flushObservers = () => new Promise<void>((resolve) => queueMicrotask(resolve));

function setVisibility(state: 'visible' | 'hidden') {
  Object.defineProperty(document, 'visibilityState', { value: state, configurable: true });
  document.dispatchEvent(new Event('visibilitychange'));
}

function click(el: Element, x = 10, y = 10) {
  el.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, clientX: x, clientY: y }));
}

beforeEach(() => {
  vi.useFakeTimers({ now: 1_000_000, toFake: ['Date', 'setTimeout', 'clearTimeout'] });
  setVisibility('visible');
  document.title = 'Page';
  document.body.innerHTML = '';
  sent = [];
  let n = 0;
  tracker = new SemanticTracker({
    win: window,
    capture: (type, props) => {
      sent.push({ type, props });
      return `id${n++}`;
    },
  });
  tracker.install();
});

afterEach(() => {
  tracker.dispose();
  vi.useRealTimers();
});

describe('screens', () => {
  it('describes the screen from its markup', () => {
    document.body.innerHTML = `<main data-sem-screen="studio.main"><h1 data-sem-content> Build   a game </h1>
      ${Array.from({ length: 8 }, (_, i) => `<p data-sem-content>${'x'.repeat(100)}${i}</p>`).join('')}</main>`;
    tracker.screenShown('Game Studio');
    const [viewed] = of('ui.screen.viewed@1');
    expect(viewed.screen).toBe('Game Studio');
    expect(viewed.sem_screen).toBe('studio.main');
    expect(viewed.title).toBe('Page');
    const content = viewed.content as string[];
    expect(content).toHaveLength(6);
    expect(content[0]).toBe('Build a game');
    expect(content[1]).toHaveLength(80);
  });

  it('leaves a screen once, counting visible time and long idle gaps', () => {
    tracker.screenShown('Home');
    vi.advanceTimersByTime(10_000);
    click(document.body);
    vi.advanceTimersByTime(40_000); // a 40 s gap before the key counts as idle
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'a' }));
    vi.advanceTimersByTime(5_000);
    setVisibility('hidden');
    vi.advanceTimersByTime(100_000); // hidden time is not visible time
    setVisibility('visible');
    vi.advanceTimersByTime(5_000);
    tracker.screenLeft('hidden');
    tracker.screenLeft('closed');
    tracker.screenShown('Library');
    const left = of('ui.page.left@1');
    expect(left).toHaveLength(1);
    expect(left[0]).toMatchObject({ screen: 'Home', how: 'hidden', visible_s: 60, idle_s: 40, ms: 160_000 });
    expect(left[0].scroll).toBeGreaterThan(0);
  });

  it('keeps the deepest scroll, of the page or of an inner pane', () => {
    document.body.innerHTML = '<div id="pane"></div>';
    const pane = document.getElementById('pane')!;
    const sizes = { scrollHeight: 2000, clientHeight: 500, scrollTop: 0 };
    for (const [key, value] of Object.entries(sizes)) Object.defineProperty(pane, key, { value, configurable: true, writable: true });
    Object.defineProperty(document.documentElement, 'scrollHeight', { value: 7680, configurable: true });
    tracker.screenShown('Library');
    tracker.screenShown('Library'); // a page ten windows long: 10% seen at the top
    pane.scrollTop = 1000;
    pane.dispatchEvent(new Event('scroll'));
    pane.scrollTop = 200;
    pane.dispatchEvent(new Event('scroll'));
    tracker.clear();
    delete (document.documentElement as { scrollHeight?: number }).scrollHeight;
    expect(of('ui.page.left@1').map((p) => p.scroll)).toEqual([10, 75]);
  });

  it('a burst of scrolls reads the pane once per interval, and the last one before the screen is left', () => {
    document.body.innerHTML = '<div id="pane"></div>';
    const pane = document.getElementById('pane')!;
    let reads = 0;
    let top = 0;
    Object.defineProperty(pane, 'scrollHeight', { get: () => (reads++, 2000), configurable: true });
    Object.defineProperty(pane, 'clientHeight', { value: 500, configurable: true });
    Object.defineProperty(pane, 'scrollTop', { get: () => top, configurable: true });
    tracker.screenShown('Library');
    for (top = 100; top <= 800; top += 100) pane.dispatchEvent(new Event('scroll'));
    expect(reads).toBe(1);
    vi.advanceTimersByTime(SCROLL_MEASURE_MS);
    expect(reads).toBe(2);
    top = 0;
    pane.dispatchEvent(new Event('scroll'));
    top = 1500;
    pane.dispatchEvent(new Event('scroll'));
    tracker.clear();
    expect(of('ui.page.left@1').map((p) => p.scroll)).toEqual([100]);
  });

  it('ends the previous screen as navigated when the next one shows', () => {
    tracker.screenShown('Home');
    tracker.screenShown('Library');
    tracker.clear();
    expect(of('ui.page.left@1').map((p) => [p.screen, p.how])).toEqual([
      ['Home', 'navigated'],
      ['Library', 'navigated'],
    ]);
    tracker.screenLeft('closed'); // nothing current any more
    expect(of('ui.page.left@1')).toHaveLength(2);
  });
});

describe('clicks', () => {
  beforeEach(() => tracker.screenShown('Home'));

  it.each([
    {
      name: 'a named control',
      html: '<div data-sem="home.hero.start"><button id="t"><span>Go</span></button></div>',
      type: 'ui.control.used@1',
      props: { control: 'home.hero.start', screen: 'Home' },
    },
    {
      name: 'an unnamed button',
      html: '<section class="hero x"><div id="wrap"><button id="t" class="big red">  Start\n now  </button></div></section>',
      type: 'ui.click.unlabelled@1',
      props: { text: 'Start now', path: 'body>section.hero>div#wrap>button#t.big', screen: 'Home' },
    },
    {
      name: 'plain page text is content, not a label',
      html: '<div class="msg"><p id="t">my api key is sk-123</p></div>',
      type: 'ui.click.unlabelled@1',
      props: { text: '', path: 'html>body>div.msg>p#t' },
    },
    {
      name: "a click inside a link takes the link's text",
      html: '<a href="/help"><span id="t">Help</span> centre</a>',
      type: 'ui.click.unlabelled@1',
      props: { text: 'Help centre' },
    },
    {
      name: 'a field reports its label, not its value',
      html: '<input id="t" aria-label="Search games" value="my secret query">',
      type: 'ui.click.unlabelled@1',
      props: { text: 'Search games' },
    },
  ])('$name', ({ html, type, props }) => {
    document.body.innerHTML = html;
    click(document.getElementById('t')!);
    const events = sent.filter((e) => e.type.startsWith('ui.click') || e.type === 'ui.control.used@1');
    expect(events).toHaveLength(1);
    expect(events[0].type).toBe(type);
    expect(events[0].props).toMatchObject(props);
    expect(JSON.stringify(sent)).not.toMatch(/secret|sk-123/);
  });

  it('ignores elements that are not displayed', () => {
    document.body.innerHTML = '<button id="t" style="display:none">Hidden</button>';
    click(document.getElementById('t')!);
    expect(of('ui.click.unlabelled@1')).toEqual([]);
  });

  it('records a label click once, against its control', () => {
    document.body.innerHTML = '<label for="c">Agree</label><input type="checkbox" id="c" data-sem="form.agree.box">';
    (document.querySelector('label') as HTMLLabelElement).click();
    expect(of('ui.control.used@1')).toEqual([{ control: 'form.agree.box', screen: 'Home' }]);
    expect(of('ui.click.unlabelled@1')).toEqual([]);
  });

  it.each([
    { name: 'three quick clicks in one spot', gaps: [300, 300], spread: 5, rage: 1 },
    { name: 'four quick clicks still one rage', gaps: [200, 200, 200], spread: 0, rage: 1 },
    { name: 'too slow', gaps: [600, 600], spread: 0, rage: 0 },
    { name: 'too far apart', gaps: [100, 100], spread: 40, rage: 0 },
  ])('rage: $name', ({ gaps, spread, rage }) => {
    document.body.innerHTML = '<button id="t" data-sem="home.buy.now">Buy</button>';
    const button = document.getElementById('t')!;
    click(button, 10, 10);
    gaps.forEach((gap, i) => {
      vi.advanceTimersByTime(gap);
      click(button, 10 + spread * (i + 1), 10);
    });
    const frustrated = of('ui.click.frustrated@1').filter((p) => p.kind === 'rage');
    expect(frustrated).toHaveLength(rage);
    if (rage) expect(frustrated[0]).toMatchObject({ target: 'home.buy.now', screen: 'Home' });
  });

  it.each([
    { name: 'plain text with no response', html: '<p id="t">Just words</p>', change: false, dead: 1 },
    { name: 'plain text that changes the page', html: '<p id="t">Just words</p>', change: true, dead: 0 },
    { name: 'a button with no response', html: '<button><span id="t">Ok</span></button>', change: false, dead: 0 },
    { name: 'a tab role', html: '<div role="tab"><i id="t">x</i></div>', change: false, dead: 0 },
    { name: 'editable content', html: '<div contenteditable="true"><b id="t">x</b></div>', change: false, dead: 0 },
  ])('dead click: $name', async ({ html, change, dead }) => {
    document.body.innerHTML = html;
    await flushObservers();
    click(document.getElementById('t')!);
    vi.advanceTimersByTime(300);
    if (change) document.body.appendChild(document.createElement('div'));
    vi.advanceTimersByTime(699 - 300);
    expect(of('ui.click.frustrated@1')).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(of('ui.click.frustrated@1').filter((p) => p.kind === 'dead')).toHaveLength(dead);
  });
});

describe('fields, errors and loading', () => {
  beforeEach(() => tracker.screenShown('Register'));

  function type(el: HTMLInputElement, value: string | null) {
    el.dispatchEvent(new FocusEvent('focusin', { bubbles: true }));
    if (value !== null) el.value = value;
    el.dispatchEvent(new FocusEvent('focusout', { bubbles: true }));
  }

  it.each([
    {
      name: 'named field',
      html: '<input data-sem="signup.email.field" name="email">',
      value: 'a@b.example',
      props: { field: 'signup.email.field', length: 11 },
    },
    { name: 'by name', html: '<input name="username">', value: 'ada', props: { field: 'username', length: 3 } },
    { name: 'by id', html: '<textarea id="bio"></textarea>', value: 'hi', props: { field: 'bio', length: 2 } },
    { name: 'by tag', html: '<input>', value: 'x', props: { field: 'input', length: 1 } },
    { name: 'a password never reports its length', html: '<input type="password" name="pw">', value: 'hunter22', props: { field: 'pw' } },
  ])('$name', ({ html, value, props }) => {
    document.body.innerHTML = html;
    type(document.body.firstElementChild as HTMLInputElement, value);
    const [changed] = of('ui.input.changed@1');
    expect(changed).toEqual({ ...props, screen: 'Register', action: 'changed' });
    expect(JSON.stringify(sent)).not.toContain(value);
  });

  it('says nothing when the length did not change', () => {
    document.body.innerHTML = '<input name="n" value="abc">';
    type(document.querySelector('input')!, 'xyz');
    type(document.querySelector('input')!, null);
    expect(of('ui.input.changed@1')).toEqual([]);
  });

  it('reports each shown error, the same text at most once per 5 s', async () => {
    const show = async (html: string) => {
      const holder = document.createElement('div');
      holder.innerHTML = html;
      document.body.appendChild(holder);
      await flushObservers();
    };
    await show('<p role="alert">Passwords do not match</p>');
    await show('<p role="alert">Passwords do not match</p>');
    await show(`<div data-sem-error="signup.form"><span>${'e'.repeat(400)}</span></div>`);
    vi.advanceTimersByTime(5000);
    await show('<p role="alert">Passwords do not match</p>');
    const errors = of('ui.error.shown@1');
    expect(errors.map((e) => e.where)).toEqual(['Register', 'signup.form', 'Register']);
    expect(errors[0].message).toBe('Passwords do not match');
    expect((errors[1].message as string).length).toBe(300);
  });

  it('times how long an element was busy', async () => {
    document.body.innerHTML = '<section data-sem="home.feed.list"><div id="t" aria-busy="false"></div></section>';
    await flushObservers();
    const el = document.getElementById('t')!;
    el.setAttribute('aria-busy', 'true');
    await flushObservers();
    vi.advanceTimersByTime(1200);
    el.setAttribute('aria-busy', 'false');
    await flushObservers();
    el.setAttribute('aria-busy', 'false');
    await flushObservers();
    expect(of('ui.loading.finished@1')).toEqual([{ what: 'home.feed.list', ms: 1200, outcome: 'done' }]);
  });
});
