import { screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { serveFixtureApi } from '../../test/fixtureApi';
import { renderStudio } from '../../test/renderStudio';
import { StudioLayoutProvider } from '../layout/layoutState';
import { useStudioGame } from '../StudioProvider';
import { PlanView } from './PlanView';

vi.setConfig({ testTimeout: 20_000 });

const ORIGIN = 'http://api.test';
const { fixture } = serveFixtureApi(ORIGIN);

function Loaded() {
  const name = useStudioGame().currentGame?.name;
  return name ? <p>loaded {name}</p> : null;
}

type Plan = { content: string; metadata?: Record<string, unknown>; reverted?: boolean };

async function show(plans: Plan[]) {
  for (const p of plans)
    fixture.model.studio.message(101, { message_type: 'plan', session_id: 'run-p', metadata: { plan_status: 'pending' }, ...p });
  renderStudio(
    ORIGIN,
    '/studio/101',
    <StudioLayoutProvider>
      <Loaded />
      <PlanView />
    </StudioLayoutProvider>,
  );
  await screen.findByText('loaded Moon Miner');
  return screen.getByTestId('plan-view');
}

const button = () => screen.queryByTestId('plan-approve') as HTMLButtonElement | null;

describe('the studio plan view', () => {
  it.each([
    { name: 'no plan yet', plans: [], shows: 'Preparing your plan…', action: null },
    { name: 'an empty plan', plans: [{ content: '  ' }], shows: 'The plan is empty.', action: 'Approve & Build' },
    {
      name: 'the newest plan that was not taken back',
      plans: [{ content: 'Dig tunnels' }, { content: 'Fly rockets', reverted: true }],
      shows: 'Dig tunnels',
      hides: 'Fly rockets',
      action: 'Approve & Build',
    },
    {
      name: 'a preview without assets yet',
      plans: [{ content: 'x', metadata: { plan_status: 'pending', plan_preview: { genre: 'Mining' } } }],
      shows: 'Your assets will appear here as they finish generating.',
      action: 'Approve & Build',
    },
  ])('$name', async ({ plans, shows, hides, action }) => {
    const view = await show(plans);
    expect(view.textContent).toContain(shows);
    if (hides) expect(view.textContent).not.toContain(hides);
    expect(view.textContent).toContain('Review the plan, tweak it in chat, then build.');
    expect(button()?.textContent ?? null).toBe(action);
    expect(button()?.disabled ?? false).toBe(false);
  });

  it('a preview leads with the game to build, not the plan text', async () => {
    const view = await show([
      {
        content: 'Plan text',
        metadata: {
          plan_status: 'pending',
          plan_preview: { genre: 'Mining', assets: [{ name: 'crate.glb', type: 'prop', url: 'https://cdn.example/crate.glb' }] },
        },
      },
    ]);
    expect(screen.getByRole('heading', { level: 2 }).textContent).toBe('Your game, ready to build');
    expect(view.textContent).not.toContain('Plan text');
    expect(screen.getByTestId('plan-asset-total').textContent).toBe('1');
  });

  it('an approved plan reads as generating and cannot be approved again', async () => {
    const view = await show([{ content: 'Dig tunnels', metadata: { plan_status: 'approved' } }]);
    expect(view.textContent).toContain('Approved · the engine is now generating your game.');
    expect(button()?.textContent).toBe('Plan approved — generating');
    expect(button()?.disabled).toBe(true);
  });
});
