import { act, fireEvent, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { renderWithKit } from '../../../test/renderWithKit';
import { clampWidth, initialDrawerWidth, keyedWidth, sheetDragCloses } from './drawerWidth';
import { Menu, placeMenu } from './Menu';
import { Modal } from './Modal';
import {
  isTopOverlay,
  lockScroll,
  nextOverlayId,
  overlayStackSnapshot,
  pushOverlay,
  removeOverlay,
  scrollLockCount,
  trapTab,
} from './overlayStack';
import { SideDrawer } from './SideDrawer';

vi.setConfig({ testTimeout: 20_000 });

describe('overlay stack', () => {
  test('ids count up per page, closing removes the last occurrence, the last entry is on top', () => {
    const a = nextOverlayId('modal');
    const b = nextOverlayId('drawer');
    expect(a).toMatch(/^modal-\d+$/);
    expect(Number(b.split('-')[1])).toBe(Number(a.split('-')[1]) + 1);
    const before = overlayStackSnapshot().length;
    pushOverlay(a);
    pushOverlay(b);
    pushOverlay(a);
    expect(isTopOverlay(a)).toBe(true);
    removeOverlay(a);
    expect(isTopOverlay(b)).toBe(true);
    expect(overlayStackSnapshot().slice(before)).toEqual([a, b]);
    removeOverlay(b);
    removeOverlay(a);
    removeOverlay(a); // unknown ids are ignored
    expect(overlayStackSnapshot()).toHaveLength(before);
  });
});

describe('scroll lock', () => {
  beforeEach(() => {
    document.body.style.overflow = 'scroll';
    document.body.style.paddingRight = '3px';
  });

  test('counts nested locks and restores the body only when the last one is released', () => {
    Object.defineProperty(window, 'innerWidth', { value: 1015, configurable: true });
    Object.defineProperty(document.documentElement, 'clientWidth', { value: 1000, configurable: true });
    const first = lockScroll();
    expect(document.body.style.overflow).toBe('hidden');
    expect(document.body.style.paddingRight).toBe('18px'); // 3 px of its own and the 15 px scrollbar
    expect(document.body.hasAttribute('data-scroll-locked')).toBe(true);
    const second = lockScroll();
    first();
    first(); // idempotent: a second call does not release the other lock
    expect(scrollLockCount()).toBe(1);
    expect(document.body.style.overflow).toBe('hidden');
    second();
    expect(scrollLockCount()).toBe(0);
    expect(document.body.style.overflow).toBe('scroll');
    expect(document.body.style.paddingRight).toBe('3px');
    expect(document.body.hasAttribute('data-scroll-locked')).toBe(false);
  });
});

describe('Tab trap', () => {
  function panelWith(html: string) {
    const panel = document.createElement('div');
    panel.tabIndex = -1;
    panel.innerHTML = html;
    document.body.append(panel);
    return panel;
  }
  const tab = (shiftKey = false) => new KeyboardEvent('keydown', { key: 'Tab', shiftKey, cancelable: true });

  test.each([
    ['Tab on the last goes to the first', 'c', false, 'a'],
    ['Shift+Tab on the first goes to the last', 'a', true, 'c'],
    ['Shift+Tab on the panel goes to the last', 'panel', true, 'c'],
    ['Tab from outside goes to the first', 'outside', false, 'a'],
    ['Tab in the middle is left alone', 'a', false, 'a'],
  ])('%s', (_name, from, shift, expected) => {
    const panel = panelWith(
      '<button id="a">a</button><button disabled>x</button><div inert><button>y</button></div><input type="hidden"><a id="c" href="/x">c</a>',
    );
    const outside = document.createElement('button');
    document.body.append(outside);
    const start = from === 'panel' ? panel : from === 'outside' ? outside : (panel.querySelector(`#${from}`) as HTMLElement);
    start.focus();
    const e = tab(shift);
    trapTab(e, panel);
    expect((document.activeElement as HTMLElement).id).toBe(expected);
    expect(e.defaultPrevented).toBe(from !== 'a' || shift);
    panel.remove();
    outside.remove();
  });

  test('a panel with nothing focusable keeps focus where it is', () => {
    const panel = panelWith('<p>text</p>');
    const e = tab();
    trapTab(e, panel);
    expect(e.defaultPrevented).toBe(true);
    panel.remove();
  });
});

describe('menu placement', () => {
  const vp = { width: 1280, height: 800 };
  test.each([
    ['below, end-aligned', { top: 100, bottom: 130, left: 900, right: 1000 }, 'end', { top: 136, left: 776, above: false }],
    ['below, start-aligned', { top: 100, bottom: 130, left: 900, right: 1000 }, 'start', { top: 136, left: 900, above: false }],
    [
      'flips above when it does not fit below and above has more room',
      { top: 700, bottom: 730, left: 100, right: 200 },
      'start',
      { top: 394, left: 100, above: true },
    ],
    ['kept 8 px from the left edge', { top: 100, bottom: 130, left: 0, right: 40 }, 'end', { top: 136, left: 8, above: false }],
  ] as const)('%s', (_name, trigger, align, expected) => {
    const p = placeMenu(trigger, { width: 200, height: 300 }, vp, align);
    expect(p).toMatchObject({ ...expected, width: 224, maxHeight: 440 });
  });
});

describe('side drawer width', () => {
  beforeEach(() => localStorage.clear());
  test.each([
    ['default', null, 380],
    ['remembered', '420', 420],
    ['clamped to the minimum', '100', 300],
    ['clamped to the container less 48 px', '900', 552],
    ['unreadable', 'wide', 380],
    ['not finite', 'Infinity', 380],
  ])('%s', (_name, stored, expected) => {
    if (stored !== null) localStorage.setItem('w', stored);
    expect(initialDrawerWidth({ storageKey: 'w', defaultWidth: 380, minWidth: 300, maxWidth: 560, containerWidth: 600 })).toBe(expected);
  });

  test('keys and drags', () => {
    expect(keyedWidth('ArrowLeft', false, 380, 300, 560)).toBe(396);
    expect(keyedWidth('ArrowRight', true, 380, 300, 560)).toBe(316);
    expect(keyedWidth('Home', false, 380, 300, 560)).toBe(560);
    expect(keyedWidth('End', false, 380, 300, 560)).toBe(300);
    expect(keyedWidth('a', false, 380, 300, 560)).toBeNull();
    expect(clampWidth(1000, 300, 560)).toBe(560);
    expect([sheetDragCloses(121, 0), sheetDragCloses(40, 601), sheetDragCloses(100, 500)]).toEqual([true, true, false]);
  });
});

describe('nested overlays', () => {
  function Nested({ onAction }: { onAction: () => void }) {
    const [modal, setModal] = useState(false);
    const [drawer, setDrawer] = useState(false);
    return (
      <>
        <button onClick={() => setDrawer(true)}>drawer</button>
        <SideDrawer open={drawer} onClose={() => setDrawer(false)} title="Panel" mode="modal">
          <button onClick={() => setModal(true)}>open modal</button>
          <Menu trigger={<button>more</button>} label="More" items={[{ key: 'go', label: 'Go', onSelect: onAction }]} />
        </SideDrawer>
        <Modal open={modal} onClose={() => setModal(false)} title="Dialog">
          <input data-autofocus aria-label="name" />
        </Modal>
      </>
    );
  }

  test('Escape closes one overlay at a time from the top; the body scrolls again only after the last', async () => {
    const user = userEvent.setup();
    const onAction = vi.fn();
    renderWithKit(<Nested onAction={onAction} />);
    await user.click(screen.getByText('drawer'));
    await user.click(screen.getByText('open modal'));
    await act(() => new Promise((r) => requestAnimationFrame(r)));
    expect(document.activeElement).toBe(screen.getByLabelText('name'));
    expect(scrollLockCount()).toBe(2);
    fireEvent.keyDown(document.activeElement as HTMLElement, { key: 'Escape' });
    await act(() => new Promise((r) => setTimeout(r, 250)));
    expect(screen.queryByRole('dialog', { name: 'Dialog' })).toBeNull();
    expect(screen.getByRole('dialog', { name: 'Panel' })).toBeTruthy();
    expect(document.activeElement).toBe(screen.getByText('open modal')); // focus came back to the trigger
    expect(document.body.hasAttribute('data-scroll-locked')).toBe(true);

    // The menu: ArrowDown opens it on its first item; choosing returns focus first, then acts.
    screen.getByText('more').focus();
    fireEvent.keyDown(screen.getByText('more'), { key: 'ArrowDown' });
    await waitFor(() => expect(document.activeElement).toBe(screen.getByRole('menuitem', { name: 'Go' })));
    onAction.mockImplementation(() => expect(document.activeElement).toBe(screen.getByText('more')));
    await user.keyboard('{Enter}');
    expect(onAction).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole('menu')).toBeNull();

    fireEvent.keyDown(document.activeElement as HTMLElement, { key: 'Escape' });
    await act(() => new Promise((r) => setTimeout(r, 250)));
    expect(screen.queryByRole('dialog', { name: 'Panel' })).toBeNull();
    expect(document.body.hasAttribute('data-scroll-locked')).toBe(false);
    expect(document.activeElement).toBe(screen.getByText('drawer'));
  });

  test('a drag from inside the panel to the backdrop does not close; a click on the backdrop does', () => {
    const onClose = vi.fn();
    renderWithKit(
      <Modal open onClose={onClose} title="Dialog">
        <p>body</p>
      </Modal>,
    );
    const layer = document.querySelector('[data-overlay-id]') as HTMLElement;
    fireEvent.pointerDown(screen.getByText('body'));
    fireEvent.click(layer);
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.pointerDown(layer);
    fireEvent.click(layer);
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
