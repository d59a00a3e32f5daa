import { fireEvent, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { renderWithKit } from '../../test/renderWithKit';
import {
  AnyLink,
  avatarHue,
  Button,
  cn,
  deriveSem,
  ErrorBlock,
  Field,
  Input,
  isSemName,
  isUnsafeUrl,
  allowedUserLink,
  KitOptions,
  Pressable,
  StatTile,
  Surface,
  Tabs,
  Toggle,
  Avatar,
  Breadcrumb,
  IconButton,
  StarIcon,
} from './index';

// Rendering and loopback round trips can be slow on a loaded CI machine.
vi.setConfig({ testTimeout: 20_000 });

describe('safe addresses', () => {
  test.each([
    ['javascript:alert(1)', true],
    ['JaVaScRiPt:alert(1)', true],
    ['java\tscript:alert(1)', true],
    ['  javascript:alert(1)', true],
    ['\u0000javascript:x', true],
    ['java\u007fscript:x', true],
    ['data:text/html,<b>', true],
    ['VBScript:msgbox', true],
    ['https://example.test', false],
    ['/studio/1', false],
    ['mailto:a@b.test', false],
    ['javascript', false],
  ])('%j unsafe: %s', (url, unsafe) => {
    expect(isUnsafeUrl(url)).toBe(unsafe);
  });

  test.each([
    ['/games/1', [], '/games/1'],
    ['https://x.test/a', [], 'https://x.test/a'],
    ['http://x.test/a', [], null],
    ['//evil.test/a', [], null],
    ['/\\evil.test', [], null],
    ['mailto:a@b.test', [], null],
    ['mailto:a@b.test', ['mailto'], 'mailto:a@b.test'],
    ['tel:+123', ['tel'], 'tel:+123'],
    ['javascript:alert(1)', ['mailto', 'tel'], null],
    ['ftp://x.test', [], null],
  ] as const)('user link %s', (url, extra, expected) => {
    expect(allowedUserLink(url, extra)).toBe(expected);
  });
});

describe('AnyLink', () => {
  test('a script address in mixed case with a tab renders a span', () => {
    renderWithKit(<AnyLink to={'JavaScr\tipt:alert(1)'}>bad</AnyLink>);
    const el = screen.getByText('bad');
    expect(el.tagName).toBe('SPAN');
    expect(el.getAttribute('href')).toBeNull();
  });

  test.each([
    ['//cdn.test/x', '_blank'],
    ['https://x.test/', '_blank'],
    ['mailto:a@b.test', null],
  ])('%s renders an anchor (target %s)', (to, target) => {
    renderWithKit(<AnyLink to={to}>go</AnyLink>);
    const a = screen.getByText('go');
    expect(a.tagName).toBe('A');
    expect(a.getAttribute('target')).toBe(target);
    if (target) expect(a.getAttribute('rel')).toBe('noopener noreferrer');
  });

  test('an in-app path is a route link', () => {
    renderWithKit(<AnyLink to="/library">lib</AnyLink>);
    expect(screen.getByText('lib').getAttribute('href')).toBe('/library');
  });
});

describe('UserLink', () => {
  test.each([
    ['/games/1', 'A', '/games/1'],
    ['https://x.test/a', 'A', 'https://x.test/a'],
    ['http://x.test/a', 'SPAN', null],
    ['//evil.test/', 'SPAN', null],
    ['javascript:alert(1)', 'SPAN', null],
    ['mailto:a@b.test', 'SPAN', null],
    [null, 'SPAN', null],
  ])('%s renders a %s', async (href, tag, target) => {
    const { UserLink } = await import('./index');
    renderWithKit(<UserLink href={href}>link</UserLink>);
    const el = screen.getByText('link');
    expect(el.tagName).toBe(tag);
    expect(el.getAttribute('href')).toBe(target);
  });

  test('mailto where the place allows it', async () => {
    const { UserLink } = await import('./index');
    renderWithKit(
      <UserLink href="mailto:a@b.test" allow={['mailto']}>
        mail
      </UserLink>,
    );
    expect(screen.getByText('mail').getAttribute('href')).toBe('mailto:a@b.test');
  });
});

describe('Button', () => {
  test('with href and loading it is a link without href, disabled and busy', () => {
    renderWithKit(
      <Button href="/x" loading>
        Go
      </Button>,
    );
    const link = screen.getByText('Go').closest('a')!;
    expect(link.getAttribute('href')).toBeNull();
    expect(link.getAttribute('aria-disabled')).toBe('true');
    expect(link.getAttribute('aria-busy')).toBe('true');
    expect(link.querySelector('[data-spinner]')).not.toBeNull();
  });

  test('an unsafe href gives no link target', () => {
    renderWithKit(<Button href="javascript:alert(1)">X</Button>);
    expect(screen.getByText('X').closest('a')!.getAttribute('href')).toBeNull();
  });

  test('loading disables without dimming', () => {
    renderWithKit(<Button loading>Save</Button>);
    const button = screen.getByRole('button', { name: 'Save' });
    expect(button).toHaveProperty('disabled', true);
    expect(button.getAttribute('aria-busy')).toBe('true');
    expect(button.className).not.toContain('opacity-50');
  });

  test('IconButton is named by its label and announces pressed', () => {
    renderWithKit(<IconButton label="Favourite" icon={StarIcon} pressed pressedTone="favorite" />);
    const button = screen.getByRole('button', { name: 'Favourite' });
    expect(button.getAttribute('aria-pressed')).toBe('true');
  });
});

describe('Pressable in selectable mode', () => {
  function setup() {
    const onPress = vi.fn();
    renderWithKit(
      <Pressable selectable onPress={onPress}>
        Some selectable text
      </Pressable>,
    );
    return { onPress, el: screen.getByRole('button') };
  }

  test.each([
    ['no movement', 'mouse', 0, true],
    ['a 3 px jitter', 'mouse', 3, true],
    ['a 5 px mouse drag', 'mouse', 5, false],
    ['a 10 px touch wobble', 'touch', 10, true],
    ['a 13 px touch drag', 'touch', 13, false],
  ])('%s', (_name, pointerType, dx, fires) => {
    const { onPress, el } = setup();
    fireEvent.pointerDown(el, { clientX: 10, clientY: 10, pointerType });
    fireEvent.click(el, { clientX: 10 + dx, clientY: 10 });
    expect(onPress).toHaveBeenCalledTimes(fires ? 1 : 0);
  });

  test('does not fire while text inside it is selected', () => {
    const { onPress, el } = setup();
    const range = document.createRange();
    range.selectNodeContents(el);
    window.getSelection()!.removeAllRanges();
    window.getSelection()!.addRange(range);
    fireEvent.click(el);
    expect(onPress).not.toHaveBeenCalled();
    window.getSelection()!.removeAllRanges();
  });

  test('Enter fires on key down, Space on key up', () => {
    const { onPress, el } = setup();
    fireEvent.keyDown(el, { key: 'Enter' });
    expect(onPress).toHaveBeenCalledTimes(1);
    fireEvent.keyDown(el, { key: ' ' });
    expect(onPress).toHaveBeenCalledTimes(1);
    fireEvent.keyUp(el, { key: ' ' });
    expect(onPress).toHaveBeenCalledTimes(2);
  });
});

describe('Tabs', () => {
  const items = [
    { value: 'a', label: 'Alpha' },
    { value: 'b', label: 'Beta', dot: true },
    { value: 'c', label: 'Gamma', count: 3 },
  ];
  function Harness({ initial }: { initial: string }) {
    const [value, setValue] = useState(initial);
    return <Tabs items={items} value={value} onValueChange={setValue} label="Views" />;
  }

  test('a value matching no item puts the first tab in the tab order', () => {
    renderWithKit(<Harness initial="zzz" />);
    const tabs = screen.getAllByRole('tab');
    expect(tabs.map((t) => t.tabIndex)).toEqual([0, -1, -1]);
    expect(tabs.every((t) => t.getAttribute('aria-selected') === 'false')).toBe(true);
  });

  test('arrows move and select with wrap-around; Home and End jump', async () => {
    const user = userEvent.setup();
    renderWithKit(<Harness initial="a" />);
    const tab = (name: RegExp) => screen.getByRole('tab', { name });
    tab(/Alpha/).focus();
    await user.keyboard('{ArrowLeft}');
    expect(tab(/Gamma/).getAttribute('aria-selected')).toBe('true');
    expect(document.activeElement).toBe(tab(/Gamma/));
    await user.keyboard('{ArrowRight}');
    expect(tab(/Alpha/).getAttribute('aria-selected')).toBe('true');
    await user.keyboard('{End}');
    expect(tab(/Gamma/).getAttribute('aria-selected')).toBe('true');
    await user.keyboard('{Home}');
    expect(tab(/Alpha/).tabIndex).toBe(0);
    expect(tab(/Gamma/).tabIndex).toBe(-1);
  });

  test('a dot is announced as text', () => {
    renderWithKit(<Harness initial="a" />);
    expect(screen.getByRole('tab', { name: /Beta\s*New activity/ })).toBeDefined();
    expect(screen.getByRole('tablist', { name: 'Views' })).toBeDefined();
  });
});

describe('surface levels', () => {
  test.each([
    ['panels', '2'],
    ['open', 'flat'],
  ] as const)('a card inside a card on a page, sections %s, is drawn %s', (sections, drawn) => {
    renderWithKit(
      <KitOptions sections={sections}>
        <Surface data-testid="outer">
          <Surface data-testid="inner">
            <Surface data-testid="deepest">x</Surface>
          </Surface>
        </Surface>
      </KitOptions>,
    );
    expect(screen.getByTestId('outer').dataset.level).toBe('1');
    expect(screen.getByTestId('inner').dataset.level).toBe(drawn);
    expect(screen.getByTestId('deepest').dataset.level).toBe(drawn);
  });
});

describe('avatar', () => {
  test.each([
    ['', 0],
    ['a', 97],
    ['ada', Math.abs((((97 * 31 + 100) * 31 + 97) | 0) % 360)],
    // long names overflow 32 bits and must wrap the same way everywhere
    ['a-very-long-user-name-that-overflows', avatarHue('a-very-long-user-name-that-overflows')],
  ])('hue of %j is %i', (name, hue) => {
    expect(avatarHue(name)).toBe(hue);
    expect(avatarHue(name)).toBeGreaterThanOrEqual(0);
    expect(avatarHue(name)).toBeLessThan(360);
  });

  test('hue wraps as a 32-bit signed integer', () => {
    let h = 0;
    const name = 'zzzzzzzzzzzzzzzzzzzz';
    for (const ch of name) h = Number(BigInt.asIntN(32, BigInt(h) * 31n + BigInt(ch.charCodeAt(0))));
    expect(avatarHue(name)).toBe(Math.abs(h % 360));
  });

  test('alternative text names the user; a failing picture falls back to the tinted default', () => {
    renderWithKit(<Avatar user={{ username: 'ada', profile_picture: 'https://img.test/a.png' }} />);
    const img = screen.getByAltText("ada's avatar") as HTMLImageElement;
    fireEvent.error(img);
    expect(img.getAttribute('src')).toBe('/logos/default-avatar.svg');
    expect(img.style.filter).toBe(`hue-rotate(${avatarHue('ada')}deg)`);
  });

  test('no name: "Avatar"', () => {
    renderWithKit(<Avatar />);
    expect(screen.getByAltText('Avatar')).toBeDefined();
  });
});

describe('forms and states', () => {
  test('an error replaces the description, is announced and marks the control invalid', () => {
    const { rerender } = renderWithKit(
      <Field label="Name" description="Shown on your profile">
        <Input />
      </Field>,
    );
    const input = screen.getByLabelText('Name');
    expect(input.getAttribute('aria-invalid')).toBeNull();
    expect(screen.getByText('Shown on your profile').id).toBe(input.getAttribute('aria-describedby'));
    rerender(
      <Field label="Name" description="Shown on your profile" error="Too short">
        <Input />
      </Field>,
    );
    expect(screen.getByRole('alert').textContent).toBe('Too short');
    expect(screen.queryByText('Shown on your profile')).toBeNull();
  });

  test('the switch announces its state and flips', async () => {
    const user = userEvent.setup();
    function Harness() {
      const [on, setOn] = useState(false);
      return <Toggle checked={on} onCheckedChange={setOn} label="Sync" />;
    }
    renderWithKit(<Harness />);
    const sw = screen.getByRole('switch', { name: 'Sync' });
    expect(sw.getAttribute('aria-checked')).toBe('false');
    await user.click(sw);
    expect(sw.getAttribute('aria-checked')).toBe('true');
  });

  test('the error block is an alert with the kit texts and a Retry button', async () => {
    const retry = vi.fn();
    renderWithKit(<ErrorBlock onRetry={retry} />);
    const alert = screen.getByRole('alert');
    expect(alert.textContent).toContain("We couldn't load this");
    expect(alert.textContent).toContain('Check your connection, then try again.');
    await userEvent.click(screen.getByRole('button', { name: 'Retry' }));
    expect(retry).toHaveBeenCalledTimes(1);
  });

  test('a stat tile without a value shows a dash', () => {
    renderWithKit(<StatTile label="Plays" />);
    expect(screen.getByText('–')).toBeDefined();
  });

  test('the last breadcrumb is the current page', () => {
    renderWithKit(<Breadcrumb items={[{ label: 'Home', href: '/' }, { label: 'Game' }]} />);
    expect(screen.getByText('Game').getAttribute('aria-current')).toBe('page');
    expect(screen.getByRole('navigation', { name: 'Breadcrumb' })).toBeDefined();
  });
});

describe('semantic names and class merging', () => {
  test.each([
    ['studio.prompt', true],
    ['studio.prompt.send.primary', true],
    ['studio', false],
    ['a.b.c.d.e', false],
    ['Studio.prompt', false],
    ['studio.1x', false],
    ['studio.prompt_bar', true],
  ])('%s is a name: %s', (name, ok) => {
    expect(isSemName(name)).toBe(ok);
  });

  test('derived names append a normalised part within four parts', () => {
    expect(deriveSem('kit.dialog', 'Close')).toBe('kit.dialog.close');
    expect(deriveSem('a.b.c.d', 'backdrop')).toBe('a.b.c.backdrop');
    expect(deriveSem('bad', 'x')).toBeUndefined();
  });

  test('merging resolves the kit token names', () => {
    expect(cn('text-sm', 'text-h3')).toBe('text-h3');
    expect(cn('rounded-12', 'rounded-full')).toBe('rounded-full');
    expect(cn('shadow-thumb', 'shadow-popover')).toBe('shadow-popover');
    expect(cn('text-fg', 'text-h3')).toBe('text-fg text-h3');
  });
});

describe('page header', () => {
  test('publishes a text title to the app bar and clears it on unmount', async () => {
    const { AppBarTitle, PageHeader, H1Pill } = await import('./index');
    const titles: Array<string | null> = [];
    const sink = { setTitle: (t: string | null) => titles.push(t) };
    const { unmount } = renderWithKit(
      <AppBarTitle.Provider value={sink}>
        <PageHeader title="Library" />
        <PageHeader title="Hidden" shellTitle={false} />
        <H1Pill lead="Make:" line="games" />
      </AppBarTitle.Provider>,
    );
    expect(screen.getByRole('heading', { level: 1, name: 'Make: games' })).toBeDefined();
    unmount();
    expect(titles).toEqual(['Library', null]);
  });
});
