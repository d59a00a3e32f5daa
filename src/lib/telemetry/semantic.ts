// Screen and control events read from the page's semantic markup (`data-sem`,
// `data-sem-screen`, `data-sem-content`, `data-sem-error`): screens shown and left,
// clicks (labelled, unlabelled, rage and dead), changed fields, errors shown and
// loading finished. Input values are never read: a changed field reports its length.
import type { Timers } from './pipeline';

export type Capture = (type: string, props: Record<string, unknown>) => string | null;
export type LeaveHow = 'hidden' | 'closed' | 'navigated';

export interface SemanticDeps {
  win: Window;
  capture: Capture;
  now?: () => number;
  timers?: Pick<Timers, 'setTimeout' | 'clearTimeout'>;
}

export const RAGE_CLICKS = 3;
export const RAGE_WINDOW_MS = 1000;
export const RAGE_RADIUS_PX = 30;
export const DEAD_CLICK_MS = 700;
export const IDLE_GAP_MS = 30000;
export const ERROR_REPEAT_MS = 5000;
export const SCROLL_MEASURE_MS = 200;
const CONTENT_ITEMS = 6;

const INTERACTIVE =
  'a[href],button,input,select,textarea,label,summary,option,[role="link"],[role="button"],[role="tab"],[role="menuitem"],[contenteditable=""],[contenteditable="true"],[data-sem]';
const LABELLED = 'a[href],button,label,summary,option,[role="link"],[role="button"],[role="tab"],[role="menuitem"]';
const FIELD = 'input,textarea,select,[contenteditable=""],[contenteditable="true"]';

const clip = (text: string, max: number) => text.replace(/\s+/g, ' ').trim().slice(0, max);

/** "tag#id.class" for up to four levels, outermost first. */
export function elementPath(el: Element | null): string {
  const parts: string[] = [];
  for (let node = el; node && parts.length < 4 && node.nodeType === 1; node = node.parentElement) {
    let part = node.tagName.toLowerCase();
    if (node.id) part += `#${node.id}`;
    const firstClass = (node.getAttribute('class') ?? '').trim().split(/\s+/)[0];
    if (firstClass) part += `.${firstClass}`;
    parts.unshift(part);
  }
  return parts.join('>');
}

/**
 * The label of what was clicked: an accessible name, or the text of the control the
 * click landed in. Plain page text (a chat message, a line of code, an e-mail address
 * on a profile) is people's content, not a label, and is never taken; nor is a field's value.
 */
export function elementLabel(el: Element): string {
  const named = el.getAttribute('aria-label') ?? el.getAttribute('title') ?? el.getAttribute('alt');
  if (named) return clip(named, 60);
  if (el.matches('input,textarea,select')) return clip(el.getAttribute('placeholder') ?? '', 60);
  const control = el.closest(LABELLED);
  if (!control || control.closest('[contenteditable=""],[contenteditable="true"]')) return '';
  const controlName = control.getAttribute('aria-label') ?? control.getAttribute('title');
  return clip(controlName ?? control.textContent ?? '', 60);
}

export function fieldName(el: Element): string {
  return el.getAttribute('data-sem') || el.getAttribute('name') || el.id || el.tagName.toLowerCase();
}

function fieldLength(el: Element): number {
  if (el instanceof HTMLInputElement || el instanceof HTMLTextAreaElement) return el.value.length;
  if (el instanceof HTMLSelectElement) return el.value.length;
  return (el.textContent ?? '').length;
}

interface Screen {
  name: string;
  shownAt: number;
  visibleMs: number;
  visibleSince: number | null;
  scroll: number;
  lastActivity: number | null;
  idleMs: number;
  eventId: string | null;
  left: boolean;
}

export class SemanticTracker {
  private screen: Screen | null = null;
  private clicks: Array<{ at: number; x: number; y: number }> = [];
  private focusLength = new WeakMap<Element, number>();
  private busySince = new WeakMap<Element, number>();
  private lastError = new Map<string, number>();
  private observer: MutationObserver | null = null;
  private mutations = 0;
  private readonly removers: Array<() => void> = [];
  private readonly now: () => number;
  private readonly timers: Pick<Timers, 'setTimeout' | 'clearTimeout'>;
  /** A scroll not measured yet, and the timer that will; see `onScroll`. */
  private scrollPending: { target: EventTarget | null } | null = null;
  private scrollTimer: unknown = null;

  constructor(private readonly deps: SemanticDeps) {
    this.now = deps.now ?? (() => Date.now());
    this.timers = deps.timers ?? {
      setTimeout: (fn, ms) => setTimeout(fn, ms),
      clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
    };
  }

  private get doc(): Document {
    return this.deps.win.document;
  }

  private on<K extends string>(target: EventTarget, type: K, fn: (e: Event) => void, capture = true) {
    target.addEventListener(type, fn, { capture, passive: true });
    this.removers.push(() => target.removeEventListener(type, fn, { capture }));
  }

  install(): void {
    const { win } = this.deps;
    this.on(this.doc, 'click', (e) => this.onClick(e as MouseEvent));
    this.on(this.doc, 'keydown', () => this.activity());
    this.on(this.doc, 'focusin', (e) => this.onFocusIn(e.target));
    this.on(this.doc, 'focusout', (e) => this.onFocusOut(e.target));
    // Captured on the window, scrolls of inner panes arrive too (they do not bubble).
    this.on(win, 'scroll', (e) => this.onScroll(e.target));
    this.on(this.doc, 'visibilitychange', () => this.onVisibility());
    const Observer = (win as unknown as { MutationObserver?: typeof MutationObserver }).MutationObserver;
    if (Observer && this.doc.documentElement) {
      this.observer = new Observer((records) => this.onMutations(records));
      this.observer.observe(this.doc.documentElement, {
        subtree: true,
        childList: true,
        characterData: true,
        attributes: true,
        attributeOldValue: true,
      });
    }
  }

  dispose(): void {
    if (this.scrollTimer !== null) this.timers.clearTimeout(this.scrollTimer as never);
    this.scrollTimer = null;
    this.scrollPending = null;
    for (const remove of this.removers.splice(0)) remove();
    this.observer?.disconnect();
    this.observer = null;
  }

  get screenName(): string | null {
    return this.screen?.name ?? null;
  }

  /** The event id of the current screen's ui.screen.viewed@1, while it may still be amended. */
  get screenEventId(): string | null {
    return this.screen?.eventId ?? null;
  }

  screenShown(name: string): void {
    this.screenLeft('navigated');
    const now = this.now();
    const visible = this.doc.visibilityState !== 'hidden';
    this.screen = {
      name,
      shownAt: now,
      visibleMs: 0,
      visibleSince: visible ? now : null,
      scroll: 0,
      lastActivity: null,
      idleMs: 0,
      eventId: null,
      left: false,
    };
    this.clicks = [];
    this.measureScroll();
    this.screen.eventId = this.deps.capture('ui.screen.viewed@1', { screen: name, ...this.screenDetails(name) });
  }

  /**
   * What the rendered screen says about itself: its semantic name, title and headline
   * texts. Missing parts are explicit undefined so a later reading can clear an earlier one.
   */
  screenDetails(name: string): Record<string, unknown> {
    const sem = this.doc.querySelector('[data-sem-screen]')?.getAttribute('data-sem-screen');
    const content = [...this.doc.querySelectorAll('[data-sem-content]')]
      .map((el) => clip(el.textContent ?? '', 80))
      .filter((text) => text !== '')
      .slice(0, CONTENT_ITEMS);
    return {
      title: this.doc.title,
      sem_screen: sem && sem !== name ? sem : undefined,
      content: content.length > 0 ? content : undefined,
    };
  }

  /** Once per screen: hidden, closed or navigated away. */
  screenLeft(how: LeaveHow): void {
    const screen = this.screen;
    if (!screen || screen.left) return;
    this.flushScroll();
    screen.left = true;
    const now = this.now();
    if (screen.visibleSince !== null) screen.visibleMs += now - screen.visibleSince;
    screen.visibleSince = null;
    this.deps.capture('ui.page.left@1', {
      screen: screen.name,
      how,
      scroll: screen.scroll,
      visible_s: Math.round(screen.visibleMs / 1000),
      idle_s: Math.round(screen.idleMs / 1000),
      ms: now - screen.shownAt,
    });
  }

  /** The current screen ends and nothing is current until the next screen. */
  clear(how: LeaveHow = 'navigated'): void {
    this.screenLeft(how);
    this.screen = null;
  }

  private activity(): void {
    const screen = this.screen;
    if (!screen) return;
    const now = this.now();
    // Only pauses between two clicks or keys count: the time before the first one or
    // after the last one may be reading, not idling.
    if (screen.lastActivity !== null && now - screen.lastActivity > IDLE_GAP_MS) screen.idleMs += now - screen.lastActivity;
    screen.lastActivity = now;
  }

  private onVisibility(): void {
    const screen = this.screen;
    if (!screen || screen.left) return;
    const now = this.now();
    if (this.doc.visibilityState === 'hidden') {
      if (screen.visibleSince !== null) screen.visibleMs += now - screen.visibleSince;
      screen.visibleSince = null;
    } else if (screen.visibleSince === null) {
      screen.visibleSince = now;
    }
  }

  /**
   * Reading a pane's sizes forces a layout, and a long list scrolled a step a frame would
   * pay it on every event: the first scroll is measured at once, later ones at most every
   * `SCROLL_MEASURE_MS` (the last of them), and a pending one before the screen is left.
   */
  private onScroll(target: EventTarget | null): void {
    if (this.scrollTimer !== null) {
      this.scrollPending = { target };
      return;
    }
    this.measureScroll(target);
    this.scrollTimer = this.timers.setTimeout(() => {
      this.scrollTimer = null;
      this.flushScroll();
    }, SCROLL_MEASURE_MS);
  }

  private flushScroll(): void {
    const pending = this.scrollPending;
    this.scrollPending = null;
    if (pending) this.measureScroll(pending.target);
  }

  private measureScroll(target: EventTarget | null = null): void {
    const screen = this.screen;
    if (!screen) return;
    let seen: number;
    let height: number;
    if (target instanceof Element && target !== this.doc.documentElement && target !== this.doc.body) {
      seen = target.scrollTop + target.clientHeight;
      height = target.scrollHeight;
    } else {
      const { win } = this.deps;
      const root = this.doc.documentElement;
      height = Math.max(root?.scrollHeight ?? 0, this.doc.body?.scrollHeight ?? 0);
      seen = (win.scrollY ?? 0) + (win.innerHeight ?? 0);
    }
    const percent = height > 0 ? Math.min(100, Math.round((seen / height) * 100)) : 100;
    if (percent > screen.scroll) screen.scroll = percent;
  }

  private screenProp(): string | undefined {
    return this.screen?.name;
  }

  private onClick(event: MouseEvent): void {
    const target = event.target instanceof Element ? event.target : null;
    if (!target) return;
    this.activity();
    let subject: Element = target;
    const label = target.closest('label');
    if (label instanceof HTMLLabelElement) {
      const control = label.control;
      if (control && !control.contains(target)) {
        // The browser forwards the click to the control, which is recorded then.
        if (!(control as HTMLInputElement).disabled) return;
        subject = control;
      }
    }
    if (this.hidden(subject)) return;
    const sem = subject.closest('[data-sem]')?.getAttribute('data-sem');
    const screen = this.screenProp();
    if (sem) this.deps.capture('ui.control.used@1', { control: sem, screen });
    else this.deps.capture('ui.click.unlabelled@1', { text: elementLabel(subject), path: elementPath(subject), screen });
    this.checkRage(event, sem || elementPath(subject));
    if (!subject.closest(INTERACTIVE)) this.watchDead(sem || elementPath(subject));
  }

  private hidden(el: Element): boolean {
    try {
      return this.deps.win.getComputedStyle(el).display === 'none';
    } catch {
      return false;
    }
  }

  private checkRage(event: MouseEvent, target: string): void {
    const now = this.now();
    const here = { at: now, x: event.clientX, y: event.clientY };
    this.clicks = this.clicks.filter((c) => now - c.at <= RAGE_WINDOW_MS && Math.hypot(c.x - here.x, c.y - here.y) <= RAGE_RADIUS_PX);
    this.clicks.push(here);
    if (this.clicks.length >= RAGE_CLICKS) {
      this.clicks = [];
      this.deps.capture('ui.click.frustrated@1', { kind: 'rage', target, screen: this.screenProp() });
    }
  }

  private watchDead(target: string): void {
    const before = this.mutations;
    const path = this.deps.win.location.pathname;
    this.timers.setTimeout(() => {
      // Mutation records arrive in a microtask; take them before deciding.
      const pending = this.observer?.takeRecords() ?? [];
      if (pending.length > 0) this.onMutations(pending);
      if (this.mutations !== before || this.deps.win.location.pathname !== path) return;
      this.deps.capture('ui.click.frustrated@1', { kind: 'dead', target, screen: this.screenProp() });
    }, DEAD_CLICK_MS);
  }

  private onFocusIn(target: EventTarget | null): void {
    if (target instanceof Element && target.matches(FIELD)) this.focusLength.set(target, fieldLength(target));
  }

  private onFocusOut(target: EventTarget | null): void {
    if (!(target instanceof Element) || !this.focusLength.has(target)) return;
    const before = this.focusLength.get(target);
    this.focusLength.delete(target);
    const length = fieldLength(target);
    if (length === before) return;
    const password = target instanceof HTMLInputElement && target.type === 'password';
    this.deps.capture('ui.input.changed@1', {
      field: fieldName(target),
      ...(password ? {} : { length }),
      screen: this.screenProp(),
      action: 'changed',
    });
  }

  private onMutations(records: MutationRecord[]): void {
    this.mutations += records.length;
    const now = this.now();
    for (const record of records) {
      if (record.type === 'childList') {
        for (const node of record.addedNodes) if (node instanceof Element) this.onAdded(node, now);
        // An alert region that stays in place and gets new text shows a new error.
        const region = record.target instanceof Element ? record.target.closest('[role="alert"],[data-sem-error]') : null;
        if (region && record.addedNodes.length > 0) this.checkError(region, now);
      } else if (record.type === 'attributes' && record.target instanceof Element) {
        if (record.attributeName === 'aria-busy') this.onBusyChange(record.target, record.oldValue, now);
        else if (record.attributeName === 'role' || record.attributeName === 'data-sem-error') this.checkError(record.target, now);
      }
    }
  }

  private onAdded(el: Element, now: number): void {
    for (const found of [el, ...el.querySelectorAll('[role="alert"],[data-sem-error],[aria-busy="true"]')]) {
      this.checkError(found, now);
      if (found.getAttribute('aria-busy') === 'true' && !this.busySince.has(found)) this.busySince.set(found, now);
    }
  }

  private checkError(el: Element, now: number): void {
    if (el.getAttribute('role') !== 'alert' && !el.hasAttribute('data-sem-error')) return;
    const message = clip(el.textContent ?? '', 300);
    if (!message) return;
    const last = this.lastError.get(message);
    if (last !== undefined && now - last < ERROR_REPEAT_MS) return;
    if (this.lastError.size > 100) {
      for (const [text, at] of this.lastError) if (now - at >= ERROR_REPEAT_MS) this.lastError.delete(text);
    }
    this.lastError.set(message, now);
    const where = el.getAttribute('data-sem-error') || el.closest('[data-sem]')?.getAttribute('data-sem') || this.screenProp();
    this.deps.capture('ui.error.shown@1', { message, where });
  }

  private onBusyChange(el: Element, oldValue: string | null, now: number): void {
    const value = el.getAttribute('aria-busy');
    if (value === 'true') {
      if (oldValue !== 'true') this.busySince.set(el, now);
      return;
    }
    if (oldValue !== 'true') return;
    const since = this.busySince.get(el);
    this.busySince.delete(el);
    const what = el.closest('[data-sem]')?.getAttribute('data-sem') || el.id || el.tagName.toLowerCase();
    this.deps.capture('ui.loading.finished@1', { what, ms: since === undefined ? 0 : now - since, outcome: 'done' });
  }
}
