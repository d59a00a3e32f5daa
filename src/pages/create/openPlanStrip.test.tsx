// The plan card's "Start building" is the app's own control: it opens the review with
// the start key and the state that lets the review build; a link never carries that state.
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router-dom';
import { startBuildAsked } from '../../planChat/rules';
import type { Plan } from '../../planChat/types';
import { OPEN_PLANS_KEY, OpenPlanStrip } from './OpenPlanStrip';

function Review() {
  const location = useLocation();
  return <p data-testid="review">{String(startBuildAsked(location.search, location.state))}</p>;
}

test('"Start building" on a ready plan opens its review ready to build', async () => {
  const client = new QueryClient();
  const plan = { id: 9, status: 'ready', title: 'Orchard', messages: [], progress: {} } as unknown as Plan;
  client.setQueryData(OPEN_PLANS_KEY(2), [plan]);
  render(
    <QueryClientProvider client={client}>
      <MemoryRouter initialEntries={['/create']}>
        <Routes>
          <Route path="/create" element={<OpenPlanStrip />} />
          <Route path="/plan/:id/review" element={<Review />} />
        </Routes>
      </MemoryRouter>
    </QueryClientProvider>,
  );
  const trigger = screen.getByRole('button', { name: 'More actions for Orchard' });
  trigger.focus();
  fireEvent.keyDown(trigger, { key: 'ArrowDown' });
  fireEvent.click(await screen.findByRole('menuitem', { name: 'Start building' }));
  await waitFor(() => expect(screen.getByTestId('review').textContent).toBe('true'));
});
