import { describe, expect, it } from 'vitest';
import { mapProductEvent, scrubDeep, scrubText } from './productEvents';

describe('product event mapping', () => {
  it.each([
    [
      'rail_card_click',
      { rail_key: 'top', position: 3, game_id: 9, extra: 'x' },
      'discovery.item.clicked@1',
      { kind: 'rail_card', rail_key: 'top', position: 3, game_id: 9 },
    ],
    [
      'marketplace_search',
      { query: 'space cats', results_count: 4 },
      'discovery.item.clicked@1',
      { kind: 'search', query_length: 10, results_count: 4 },
    ],
    [
      'Home Hero CTA Clicked',
      { cta: 'Start creating', surface: 'home' },
      'web.cta.clicked@1',
      { cta: 'home.hero', button: 'Start creating', surface: 'home' },
    ],
    ['Signup Card Hidden', { game_id: 5 }, 'web.prompt.shown@1', { notice: 'play_signup_card', action: 'dismissed', game_id: 5 }],
    ['App Promo Shown', { action: 'clicked' }, 'web.prompt.shown@1', { notice: 'app_promo', action: 'shown' }],
    [
      'Guided Rail Fork Chosen',
      { step: 'other', choice: 'racing' },
      'onboarding.step.viewed@1',
      { flow: 'guided_rail', step: 'fork', action: 'chosen', choice: 'racing' },
    ],
    ['Plan Approved', { plan_id: 'p1', turns: 3 }, 'studio.plan.step@1', { step: 'approved', plan_id: 'p1', turns: 3 }],
    [
      'Model Tier Selected',
      { tier: 'max', previous_tier: null },
      'studio.settings.changed@1',
      { setting: 'model_tier', tier: 'max', previous_tier: null },
    ],
    [
      'monaco_save',
      { game_id: 1, path: 'src/secret.ts', result: 'ok', is_desktop: true },
      'studio.editor.used@1',
      { action: 'save', game_id: 1, result: 'ok', is_desktop: true },
    ],
    [
      'code_tab_action',
      { action: 'close_others', tab_count: 4 },
      'studio.editor.used@1',
      { action: 'tab', tab_action: 'close_others', tab_count: 4 },
    ],
    ['Turn Feedback', { rating: 'up', has_comment: false }, 'ai.turn.rated@1', { rating: 'up', has_comment: false }],
  ])('%s', (name, props, schema, mapped) => {
    expect(mapProductEvent(name, props)).toEqual({ schema, props: mapped });
  });

  it("passes only plain values, cut to the schema's length", () => {
    const long = 'y'.repeat(200);
    expect(mapProductEvent('rail_card_click', { rail_key: long, position: Infinity, game_id: { id: 1 }, category: null })!.props).toEqual({
      kind: 'rail_card',
      rail_key: 'y'.repeat(120),
    });
    expect(mapProductEvent('Plan Ready Shown', { variant: long, turns: NaN, layout: null })!.props).toEqual({
      step: 'ready_shown',
      variant: 'y'.repeat(60),
      layout: null,
    });
  });

  it('leaves other events to the outside service', () => {
    expect(mapProductEvent('Login', { method: 'email' })).toBeNull();
  });
});

describe('scrubbing for the outside service', () => {
  it.each([
    ['https://korvel.example/_pt/abc123/play', 'https://korvel.example/_pt/[Filtered]/play'],
    ['/cb?token=abc&x=1', '/cb?token=[Filtered]&x=1'],
    ['/cb?x=1&reset_TOKEN=abc#krv_pt=zz', '/cb?x=1&reset_TOKEN=[Filtered]#krv_pt=[Filtered]'],
    ['/cb?tokens=keep', '/cb?tokens=keep'],
  ])('%s', (text, scrubbed) => {
    expect(scrubText(text)).toBe(scrubbed);
  });

  it('searches nested props', () => {
    expect(scrubDeep({ a: [{ url: '/x?token=1' }], n: 2 })).toEqual({ a: [{ url: '/x?token=[Filtered]' }], n: 2 });
  });
});
