// The guided first game's composer: the studio's prompt bar without a game and without
// pickers. It keeps no draft of its own, so nothing it holds reaches a game's draft.
import { forwardRef } from 'react';
import type { SendOptions } from '../../../studio/core/dispatch';
import type { ModeState } from '../../../studio/chat/ModePickers';
import { PromptBar, type PromptBarHandle } from '../../../studio/chat/PromptBar';

/** A first game is built by the agent; no mode or tier is offered here. */
const AGENT_ONLY: ModeState = {
  runMode: 'agent',
  offered: ['agent'],
  locked: 'agent',
  pick: () => undefined,
  tiers: null,
  tier: null,
  pickTier: () => undefined,
};
const NO_SCOPE = { organizationId: null, engineKind: null };
const nothing = () => undefined;

export interface FirstGameComposerProps {
  initialText: string;
  submitLabel: string;
  placeholder?: string;
  /** Held while uploads of the assets step are still going. */
  disabled: boolean;
  submitting: boolean;
  onSubmit(text: string, options: SendOptions): void;
}

export const FirstGameComposer = forwardRef<PromptBarHandle, FirstGameComposerProps>(function FirstGameComposer(p, ref) {
  return (
    <div data-testid="first-game-composer" className="rounded-2xl">
      <PromptBar
        ref={ref}
        gameId={null}
        pickers={false}
        initialText={p.initialText}
        submitLabel={p.submitLabel}
        placeholder={p.placeholder}
        running={false}
        loading={p.submitting}
        cancelling={false}
        remixSetup={false}
        steerOnSend={false}
        disabled={p.disabled}
        modes={AGENT_ONLY}
        suggestions={[]}
        showSuggestions={false}
        contextUsage={null}
        developerMode={false}
        isCompacting={false}
        editingQueueItem={null}
        onSubmit={p.onSubmit}
        onCancel={nothing}
        onQueueMessage={nothing}
        onCancelEdit={nothing}
        onConfirmEdit={nothing}
        onCompactNow={nothing}
        referenceScope={NO_SCOPE}
      />
    </div>
  );
});
