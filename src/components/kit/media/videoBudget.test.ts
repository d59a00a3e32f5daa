import { VideoBudget, type BudgetEnv, type VideoPlace, type VideoPriority, type VideoSlot } from './videoBudget';

function rig(options: Partial<{ hidden: boolean; small: boolean; reduced: boolean }> = {}) {
  const state = { hidden: false, small: false, reduced: false, ...options };
  let tick: (() => void) | null = null;
  const env: BudgetEnv = {
    hidden: () => state.hidden,
    small: () => state.small,
    reducedMotion: () => state.reduced,
    setInterval: (fn) => {
      tick = fn;
      return 1;
    },
    clearInterval: () => {
      tick = null;
    },
  };
  const budget = new VideoBudget(env);
  const clips: { name: string; slot: VideoSlot; changes: number }[] = [];
  const add = (
    name: string,
    priority: VideoPriority = 'ambient',
    place: VideoPlace | null = { onScreen: true, top: clips.length * 100 },
  ) => {
    const clip = { name, slot: null as unknown as VideoSlot, changes: 0 };
    clips.push(clip);
    clip.slot = budget.register(priority, () => clip.changes++, place ? () => place : undefined);
    return clip;
  };
  const playing = () => clips.filter((c) => c.slot.grant().granted).map((c) => c.name);
  return { state, budget, add, playing, clips, rotate: () => tick?.(), rotating: () => tick !== null };
}

describe('video budget admissions', () => {
  it.each([
    ['desktop', {}, 4],
    ['phone or narrow window', { small: true }, 2],
    ['hidden page', { hidden: true }, 0],
  ])('six clips on a %s: %i play', (_label, options, want) => {
    const r = rig(options);
    for (let i = 0; i < 6; i++) r.add(`c${i}`);
    expect(r.playing()).toHaveLength(want);
    expect(r.budget.grantedCount()).toBe(want);
  });

  it('forty clips in a rail never grant more than the budget', () => {
    const r = rig();
    for (let i = 0; i < 40; i++) r.add(`c${i}`, 'ambient', { onScreen: i < 8, top: 500 });
    expect(r.budget.grantedCount()).toBe(4);
    for (let i = 0; i < 12; i++) r.rotate();
    expect(r.budget.grantedCount()).toBe(4);
  });

  it('six ambient clips rotate every tick so that each plays in turn', () => {
    const r = rig();
    for (let i = 0; i < 6; i++) r.add(`c${i}`);
    const seen = new Set(r.playing());
    expect(r.playing()).toEqual(['c0', 'c1', 'c2', 'c3']);
    r.rotate();
    expect(r.playing()).toEqual(['c0', 'c1', 'c4', 'c5']);
    r.playing().forEach((n) => seen.add(n));
    r.rotate();
    expect(r.playing()).toEqual(['c0', 'c2', 'c3', 'c4']);
    expect(seen.size).toBe(6);
  });

  it('with reduced motion the first four keep playing and no timer runs', () => {
    const r = rig({ reduced: true });
    for (let i = 0; i < 6; i++) r.add(`c${i}`);
    expect(r.rotating()).toBe(false);
    expect(r.playing()).toEqual(['c0', 'c1', 'c2', 'c3']);
  });

  it('a hovered clip (intent) takes a place from an ambient clip at once', () => {
    const r = rig();
    for (let i = 0; i < 4; i++) r.add(`c${i}`);
    const hovered = r.add('far', 'ambient', { onScreen: true, top: 2000 });
    expect(r.playing()).not.toContain('far');
    hovered.slot.setPriority('intent');
    expect(r.playing()).toContain('far');
    expect(r.playing()).toHaveLength(4);
    expect(hovered.slot.grant().rank).toBe(0);
  });

  it('a feature clip off screen counts as ambient', () => {
    const r = rig();
    for (let i = 0; i < 4; i++) r.add(`c${i}`);
    r.add('offFeature', 'feature', { onScreen: false, top: 0 });
    r.add('onFeature', 'feature', { onScreen: true, top: 9000 });
    expect(r.playing()).toContain('onFeature');
    expect(r.playing()).not.toContain('offFeature');
  });

  it('hiding the page stops every clip; showing it grants them again', () => {
    const r = rig();
    for (let i = 0; i < 3; i++) r.add(`c${i}`);
    r.state.hidden = true;
    r.budget.evaluate();
    expect(r.playing()).toEqual([]);
    r.state.hidden = false;
    r.budget.evaluate();
    expect(r.playing()).toEqual(['c0', 'c1', 'c2']);
  });

  it('ranks count placed clips among the granted; clips without a place rank -1', () => {
    const r = rig();
    const loose = r.add('loose', 'ambient', null);
    const placed = r.add('placed');
    expect(loose.slot.grant()).toEqual({ granted: true, rank: -1 });
    expect(placed.slot.grant()).toEqual({ granted: true, rank: 1 });
  });
});

describe('video budget releases', () => {
  it('a released place goes to the next clip in line at once; a second release is harmless', () => {
    const r = rig({ small: true });
    const a = r.add('a');
    r.add('b');
    const c = r.add('c');
    expect(r.playing()).toEqual(['a', 'b']);
    a.slot.release();
    expect(r.playing()).toEqual(['b', 'c']);
    a.slot.release();
    expect(r.playing()).toEqual(['b', 'c']);
    expect(c.changes).toBe(1);
  });

  it('releasing rotating clips stops the rotation when the rest fit', () => {
    const r = rig();
    const extra = [];
    for (let i = 0; i < 6; i++) extra.push(r.add(`c${i}`));
    r.rotate();
    expect(r.rotating()).toBe(true);
    extra[4].slot.release();
    extra[5].slot.release();
    expect(r.rotating()).toBe(false);
    expect(r.playing()).toEqual(['c0', 'c1', 'c2', 'c3']);
  });

  it('a clip is told only when its grant or rank changes', () => {
    const r = rig();
    const a = r.add('a');
    r.budget.evaluate();
    r.budget.evaluate();
    expect(a.changes).toBe(1);
  });
});

describe('rail and faces helpers', async () => {
  const { railEdges, railPage } = await import('./ScrollRail');
  const { actorHue, actorLabel } = await import('./ActorStack');
  it.each([
    ['content fits', { scrollLeft: 0, scrollWidth: 300, clientWidth: 300 }, { back: false, forward: false }],
    ['at the start', { scrollLeft: 0, scrollWidth: 900, clientWidth: 300 }, { back: false, forward: true }],
    ['within a pixel of the start', { scrollLeft: 1, scrollWidth: 900, clientWidth: 300 }, { back: false, forward: true }],
    ['in the middle', { scrollLeft: 200, scrollWidth: 900, clientWidth: 300 }, { back: true, forward: true }],
    ['at the end', { scrollLeft: 600, scrollWidth: 900, clientWidth: 300 }, { back: true, forward: false }],
    ['within a pixel of the end', { scrollLeft: 599.5, scrollWidth: 900, clientWidth: 300 }, { back: true, forward: false }],
  ])('rail edges: %s', (_label, el, want) => {
    expect(railEdges(el)).toEqual(want);
  });
  it.each([
    [1000, 952],
    [150, 120],
    [0, 120],
  ])('a page of a %i px rail scrolls %i px', (width, want) => {
    expect(railPage(width)).toBe(want);
  });
  it('five people with max 3: three named, then 2 others', () => {
    const people = ['ada', 'bo', 'cy', 'di', 'ed'].map((u) => ({ username: u, display_name: u.toUpperCase() }));
    const t = (_k: string, v: { names: string; count: number }) => `${v.names} and ${v.count} others`;
    expect(actorLabel(people, 3, undefined, t)).toBe('ADA, BO, CY and 2 others');
    expect(actorLabel(people.slice(0, 2), 3, undefined, t)).toBe('ADA, BO');
    expect(actorLabel(people.slice(0, 2), 3, 40, t)).toBe('ADA, BO and 38 others');
  });
  it.each([
    ['a', 97],
    ['ab', (97 * 31 + 98) % 360],
    ['', 0],
  ])('hue of %j is %i', (name, want) => {
    expect(actorHue(name)).toBe(want);
  });
});

describe('badge row order', async () => {
  const { orderedBadges } = await import('./BadgeRow');
  it.each([
    [['new', 'desktop', 'trending'], undefined, ['desktop', 'trending', 'new']],
    [['mystery', 'staff_pick', 7, null], undefined, ['staff_pick']],
    [['new', 'hidden_gem', 'editor_choice', 'desktop'], 2, ['desktop', 'editor_choice']],
    [['new'], 0, []],
  ])('%j with max %s shows %j', (codes, max, want) => {
    expect(orderedBadges(codes, max)).toEqual(want);
  });
});
