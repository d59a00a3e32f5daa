// The context gauge: a small ring of how full the agent's context window is, opening a
// panel with the counts and the button that summarises the conversation.
import { useTranslation } from 'react-i18next';
import { Menu } from '../../components/kit/overlay/Menu';
import type { ContextUsage } from '../agent/types';
import { contextPercent, gaugeTone, tokenCount } from './promptRules';

const TONE = { danger: 'text-failed', warning: 'text-warning', normal: 'text-muted-foreground' } as const;
const RADIUS = 6;
const CIRCUMFERENCE = 2 * Math.PI * RADIUS;

export interface ContextGaugeProps {
  usage: ContextUsage;
  running: boolean;
  compacting: boolean;
  onCompact(): void;
}

export function ContextGauge({ usage, running, compacting, onCompact }: ContextGaugeProps) {
  const { t } = useTranslation('studio');
  const percent = contextPercent(usage) ?? 0;
  const shown = Math.max(0, Math.min(100, percent));
  const used = usage.used_tokens ?? 0;
  const left = Math.max(0, (usage.window_tokens ?? 0) - used);
  const tooEarly = percent < 20;
  const reason = running ? t('prompt.compactWait') : tooEarly ? t('prompt.compactTooEarly') : null;
  const panel = (
    <div className="w-56 p-2 text-sm" data-testid="context-panel">
      <div className="flex justify-between font-medium">
        <span>{t('prompt.context')}</span>
        <span>{percent}%</span>
      </div>
      <div className="my-2 h-1.5 rounded-full bg-pill" aria-hidden="true">
        <div className={`h-full rounded-full bg-current ${TONE[gaugeTone(percent)]}`} style={{ width: `${shown}%` }} />
      </div>
      <div className="flex justify-between text-xs text-muted-foreground">
        <span>{t('prompt.used', { used: tokenCount(used) })}</span>
        <span>{t('prompt.left', { left: tokenCount(left) })}</span>
      </div>
      {reason && <p className="mt-2 text-xs text-muted-foreground">{reason}</p>}
    </div>
  );
  return (
    <Menu
      label={t('prompt.context')}
      align="start"
      content={panel}
      items={[
        {
          key: 'compact',
          label: compacting ? t('prompt.compacting') : t('prompt.compactNow'),
          disabled: reason !== null || compacting,
          onSelect: onCompact,
        },
      ]}
      trigger={
        <button
          type="button"
          aria-label={`${t('prompt.context')} ${percent}%`}
          data-testid="context-gauge"
          data-tone={gaugeTone(percent)}
          className={`rounded-full p-1 ${TONE[gaugeTone(percent)]}`}
        >
          <svg width="16" height="16" viewBox="0 0 16 16" aria-hidden="true">
            <circle cx="8" cy="8" r={RADIUS} fill="none" stroke="currentColor" strokeOpacity="0.25" strokeWidth="2" />
            <circle
              cx="8"
              cy="8"
              r={RADIUS}
              fill="none"
              stroke="currentColor"
              strokeWidth="2"
              strokeDasharray={CIRCUMFERENCE}
              strokeDashoffset={CIRCUMFERENCE * (1 - shown / 100)}
              transform="rotate(-90 8 8)"
            />
          </svg>
        </button>
      }
    />
  );
}
